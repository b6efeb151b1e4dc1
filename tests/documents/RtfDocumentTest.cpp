// The document component on small RTF files written the ways word processors write them.
#include "documents/uRtfDocument.h"
#include "tests/common/TestDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RtfTest : public ::testing::Test {
protected:
    // Writes the raw bytes unchanged into the test's temporary folder and returns the path.
    QString write(const QByteArray &rtf, const QString &name = QStringLiteral("in.rtf"))
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
        return path;
    }
    // Saves, then reads the result back with a fresh document.
    void roundTrip(TRtfDocument &doc, TRtfDocument &again)
    {
        const QString out = FDir.filePath(QStringLiteral("out.rtf"));
        doc.saveAs(out);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const char c : bytes)
            ASSERT_TRUE(uchar(c) < 0x80) << "the file is plain ASCII";
        again.open(out);
    }
    QTemporaryDir FDir;
};

// A table as Word writes it: row properties at the start and again in a group at the end.
const char kWordTable[] =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "\\pard Before #nomer#\\par\n"
    "\\trowd \\irow0\\irowband0\\trhdr\\cellx1000\\cellx5000\\cellx7000\\pard\\plain \\intbl "
    "{\\rtlch \\ltrch\\b \\'b9\\cell \\'cd\\'e0\\'e8\\'ec\\'e5\\'ed\\'ee\\'e2\\'e0\\'ed\\'e8\\'e5\\cell "
    "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\cell }\\pard\\plain \\intbl {\\trowd \\irow0\\irowband0\\lastrow "
    "\\trhdr\\cellx1000\\cellx5000\\cellx7000\\row }\n"
    "\\pard After\\par\n"
    "\\trowd\\cellx3000\\pard\\intbl second table\\cell\\row\n"
    "\\pard\\par}";

} // namespace

TEST_F(RtfTest, CyrillicAndControlCharactersAreWrittenAsEscapesAndReadBack)
{
    TRtfDocument doc;
    doc.open(write("{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0 Arial;}}\\pard #ClientName# \\u1047?\\'e0\\par}"));
    const QString value = QStringLiteral("ООО \"Рога и копыта\" {\\par} \\ 'ё' € 𝄞\tтаб\r\nстрока");
    // The marker is searched in lower case against "#ClientName#": matching ignores case.
    EXPECT_EQ(doc.findReplaceAll(QStringLiteral("#clientname#"), value), 1);
    TRtfDocument again;
    // The value brings quotes, braces, backslashes, a non-BMP character, a tab and CRLF; CRLF
    // comes back as one line break.
    roundTrip(doc, again);
    // \'e0 read under the default code page is Latin-1 "à"
    EXPECT_EQ(again.plainText(), QStringLiteral("ООО \"Рога и копыта\" {\\par} \\ 'ё' € 𝄞\tтаб\nстрока Зà\n"));
}

TEST_F(RtfTest, MarkersAreFoundAcrossFormattingCaseInsensitivelyAndNeverInsideValues)
{
    TRtfDocument doc;
    // A is "#nomer" plus a bold Z, B is split by a control word, C by a bookmark destination, D is
    // "#nomerZ" plus '#', and F is broken by a paragraph.
    doc.open(write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                   "\\pard A: #nomer{\\b Z}; B: #no\\lang1049 mer#; C: #NO{\\*\\bkmkstart x}MER#; "
                   "D: #nomerZ#; E: #ITOG#; F: #nomer\\par #\\par}"));
    // E's marker becomes the text "#nomer#"; the next search skips it because inserted values are
    // never searched.
    EXPECT_EQ(doc.findReplaceAll(QStringLiteral("#itog#"), QStringLiteral("#nomer#")), 1);
    // B and C match across their formatting; E does not.
    EXPECT_EQ(doc.findReplaceAll(QStringLiteral("#nomer#"), QStringLiteral("A-001")), 2);
    // Matches in A and D; "$1", "^p", "^&" and "\0" are inserted literally, with no replace codes.
    EXPECT_EQ(doc.findReplaceAll(QStringLiteral("#nomerZ"), QStringLiteral("$1 ^p ^& \\0")), 2);
    TRtfDocument again;
    roundTrip(doc, again);
    // a marker broken by a paragraph is no marker; a value is never searched again
    EXPECT_EQ(again.plainText(), QStringLiteral("A: $1 ^p ^& \\0; B: A-001; C: A-001; D: $1 ^p ^& \\0#; "
                                                "E: #nomer#; F: #nomer\n#\n"));
}

TEST_F(RtfTest, LongValuesHaveNoLimit)
{
    TRtfDocument doc;
    doc.open(write("{\\rtf1\\ansi\\pard [#AvtoPrim#]\\par}"));
    // 5000 Cyrillic characters, each written as an escape, replace the marker in full.
    const QString longText = QString(5000, QChar(0x0416));
    doc.findReplaceAll(QStringLiteral("#AvtoPrim#"), longText);
    TRtfDocument again;
    roundTrip(doc, again);
    EXPECT_EQ(again.plainText(), QLatin1Char('[') + longText + QStringLiteral("]\n"));
}

TEST_F(RtfTest, TablesOfWordRowsAreCountedAndGrowWithoutBreaking)
{
    TRtfDocument doc;
    doc.open(write(kWordTable));
    // The trailing group that repeats the row properties belongs to the same row, so it does not
    // count as another table.
    ASSERT_EQ(doc.tableCount(), 2);
    TRtfTable t = doc.table(1);
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.cellText(1, 2), QStringLiteral("Наименование"));
    for (int i = 1; i <= 3; ++i) {
        // addRow appends an empty row with the table's cell layout.
        t.addRow();
        ASSERT_EQ(t.rowCount(), i + 1);
        EXPECT_EQ(t.cellText(i + 1, 2), QString()) << "a new row is empty";
        t.setCellText(i + 1, 1, QString::number(i));
        // Braces and a line break in a cell must be escaped and come back unchanged.
        t.setCellText(i + 1, 2, QStringLiteral("Услуга {%1}\nвторая строка").arg(i));
        t.setCellText(i + 1, 3, QStringLiteral("100.00 руб."));
    }
    // Writing a filled cell again replaces its text.
    t.setCellText(2, 3, QStringLiteral("заменено"));   // a written cell written again
    doc.table(2).setCellText(1, 1, QStringLiteral("второй"));
    TRtfDocument again;
    roundTrip(doc, again);
    ASSERT_EQ(again.tableCount(), 2);
    TRtfTable t2 = again.table(1);
    ASSERT_EQ(t2.rowCount(), 4);
    EXPECT_EQ(t2.cellText(1, 1), QStringLiteral("№"));
    // The heading's PAGE field keeps its shown result "1".
    EXPECT_EQ(t2.cellText(1, 3), QStringLiteral("1")) << "the heading keeps its field";
    EXPECT_EQ(t2.cellText(2, 3), QStringLiteral("заменено"));
    for (int r = 2; r <= 4; ++r) {
        EXPECT_EQ(t2.cellCount(r), 3);
        EXPECT_EQ(t2.cellText(r, 1), QString::number(r - 1));
        EXPECT_EQ(t2.cellText(r, 2), QStringLiteral("Услуга {%1}\nвторая строка").arg(r - 1));
    }
    EXPECT_EQ(again.table(2).cellText(1, 1), QStringLiteral("второй"));
    EXPECT_TRUE(again.plainText().startsWith(QStringLiteral("Before #nomer#\n")));
    EXPECT_TRUE(again.plainText().contains(QStringLiteral("\nAfter\n")));
    // only the heading repeats on each page, and only the last row is the last
    const QByteArray out = again.toRtf();
    // The heading row's two property sets carry \trhdr; added rows must not.
    EXPECT_EQ(out.count("\\trhdr"), 2) << "both property sets of the heading row, none of the new rows";
    // \lastrow appears once and \irow3 is present: rows are numbered 0 to 3 and only one row is
    // marked last.
    EXPECT_EQ(out.count("\\lastrow"), 1);
    EXPECT_TRUE(out.contains("\\irow3"));
}

TEST_F(RtfTest, MissingTablesRowsAndCellsAreErrors)
{
    TRtfDocument doc;
    doc.open(write(kWordTable));
    // Tables are numbered from 1; 0 and 3 are out of range for this two-table file.
    EXPECT_THROW(doc.table(3), ERtfError);
    EXPECT_THROW(doc.table(0), ERtfError);
    TRtfTable t = doc.table(1);
    // Column 4 does not exist in a three-column row, and row 2 does not exist until addRow.
    EXPECT_THROW(t.setCellText(1, 4, QStringLiteral("x")), ERtfError);
    EXPECT_THROW(t.setCellText(2, 1, QStringLiteral("x")), ERtfError);
    try {
        doc.table(3);
    } catch (const ERtfError &e) {
        // The error message names the missing table.
        EXPECT_TRUE(e.message().contains(QStringLiteral("таблица 3"))) << e.message().toStdString();
    }
}

TEST_F(RtfTest, BrokenFilesAreRefused)
{
    TRtfDocument doc;
    // Text without an RTF header, an unclosed group, a trailing backslash and an empty file.
    for (const QByteArray &bad : {QByteArray("plain text"), QByteArray("{\\rtf1\\ansi {\\b unclosed\\par}"),
                                  QByteArray("{\\rtf1\\ansi x\\"), QByteArray()}) {
        EXPECT_THROW(doc.open(write(bad)), ERtfError) << bad.toStdString();
        // A failed open leaves the document closed.
        EXPECT_FALSE(doc.isOpen());
    }
    EXPECT_THROW(doc.open(FDir.filePath(QStringLiteral("missing.rtf"))), ERtfError);
    // The document is still closed after the failed opens, so searching throws instead of finding
    // nothing.
    EXPECT_THROW(doc.findReplaceAll(QStringLiteral("a"), QStringLiteral("b")), ERtfError);
}

TEST_F(RtfTest, WhatIsNotChangedIsWrittenBackByteForByte)
{
    const QByteArray src(kWordTable);
    TRtfDocument doc;
    doc.open(write(src));
    // A search with no match changes nothing, so the output is byte-identical to the input.
    EXPECT_EQ(doc.findReplaceAll(QStringLiteral("#absent#"), QStringLiteral("x")), 0);
    EXPECT_EQ(doc.toRtf(), src);
    // Hex picture data and a \bin block of four raw bytes, including braces, must be copied
    // untouched; "\}" is an escaped brace.
    const QByteArray pict = "{\\rtf1\\ansi\\pard{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\pict\\bin4 \x01\x02{}\x04}\\}x\\par}";
    doc.open(write(pict));
    EXPECT_EQ(doc.toRtf(), pict);
    // Pictures add no text; only the escaped brace, x and the paragraph end remain.
    EXPECT_EQ(doc.plainText(), QStringLiteral("}x\n"));
}
