/*
 * Reads an RTF file into tokens that write back exactly the bytes they came from, then cuts the
 * tokens into blocks: each table row is one block, and the other text is cut after each paragraph.
 * Consecutive rows form tables, which hold pointers into those blocks. Callers can find and
 * replace text, add a row by copying a table's last row, and set or read cell text; each edit
 * changes one block's tokens and marks that block for re-indexing. toRtf and saveAs then
 * concatenate the blocks' bytes in order. open() must come first, since the public calls throw
 * ERtfError on a closed document.
 */
#include "documents/uRtfDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QSet>
#include <algorithm>
#include <cstdio>

// The file is kept as a stream of tokens that write back to the very bytes they
// were read from; only what the program changes is written anew.
struct TRtfToken {
    // Raw tokens are bytes the component does not interpret: line ends, \bin data, runs of text in
    // hidden groups, and everything after the document's outer group. They write back only as
    // their raw bytes.
    enum Kind : quint8 { Open, Close, Ctrl, Char, Raw };
    Kind kind = Raw;
    // Set from the group stack when the token is read. Hidden tokens are left out of searching, of
    // plain text and of each control-word test made through isWord.
    bool hidden = false;   // inside a destination that is not main text
    // index() shows these characters as U+FFFF, so a later findReplaceAll cannot match inside an
    // inserted value. plainText and cellText still show them as they are.
    bool value = false;    // written by the program
    char16_t ch = 0;       // Char
    // Relies on the order of TCode.
    quint8 code = 0;       // Ctrl: the words the component acts on (TCode), 0 for any other
    bool hasParam = false;
    int param = 0;         // Ctrl
    // bytesOf writes raw whenever it is non-empty, and a Ctrl token with empty raw writes nothing.
    // Any control word the program makes must therefore set raw, as setParam does.
    QByteArray raw;        // as read; empty for a Char made by the program
};

// The unit of searching and editing: a whole table row, or a run of text up to and including one
// paragraph end. A marker is found only when it lies inside one block.
struct TRtfBlock {
    bool row = false;
    // Comes from parse's balance check; addRow refuses to copy a row without it.
    bool copyable = true;   // a row that is a balanced group sequence
    QVector<TRtfToken> toks;
    // Searchable text and, per character, its token (-1 for a break).
    mutable QString text;
    // Same length as text: map[i] is the index into toks of text[i], or -1 for a break.
    mutable QVector<int> map;
    // Any change to toks has to set this. Otherwise the next search uses stale text, and map
    // points at tokens that have moved.
    mutable bool dirty = true;
    void index() const;
};

namespace {

using Tok = TRtfToken;

// The control words the component looks at; breaks come first.
enum TCode : quint8 {
    // The order is relied on: isBreak takes the codes from cPar to cLastBreak, and isContentGroup
    // takes cField to cLastContent. A new code has to go inside the range it belongs to.
    cOther, cPar, cLine, cCell, cRow, cSect, cPage, cColumn, cNestCell, cNestRow, cLastBreak = cNestRow,
    cPard, cIntbl, cItap, cTrowd, cTrhdr, cIrow, cIrowband, cLastrow, cHyphen, cStar, cUc,
    cField, cPict, cShppict, cNonshppict, cObject, cShp, cShpgrp, cLastContent = cShpgrp
};

// Also maps the control symbols "-" and "*", since parse looks those up here too; any unlisted
// word, such as "b" or "fs", is cOther.
quint8 codeOf(const QByteArray &w)
{
    static const QHash<QByteArray, quint8> map = {
        {"par", cPar},         {"line", cLine},         {"cell", cCell},       {"row", cRow},
        {"sect", cSect},       {"page", cPage},         {"column", cColumn},   {"nestcell", cNestCell},
        {"nestrow", cNestRow}, {"pard", cPard},         {"intbl", cIntbl},     {"itap", cItap},
        {"trowd", cTrowd},     {"trhdr", cTrhdr},       {"irow", cIrow},       {"irowband", cIrowband},
        {"lastrow", cLastrow}, {"-", cHyphen},          {"*", cStar},          {"uc", cUc},
        {"field", cField},     {"pict", cPict},         {"shppict", cShppict}, {"nonshppict", cNonshppict},
        {"object", cObject},   {"shp", cShp},           {"shpgrp", cShpgrp}};
    return map.value(w, cOther);
}

const char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// In code page 1251, bytes 0xC0–0xFF map in order from U+0410 (0xC5 gives U+0415), and 0x80–0xBF
// are looked up in kCp1251High at b − 0x80. ASCII bytes pass through unchanged.
char16_t decodeByte(uchar b, int codepage)
{
    if (b < 0x80 || codepage != 1251)
        return b;   // other code pages as Latin-1: good enough for the odd accented letter
    return b >= 0xC0 ? char16_t(0x0410 + (b - 0xC0)) : kCp1251High[b - 0x80];
}

// Groups whose text is not part of the main text.
bool isHiddenDestination(const QByteArray &w)
{
    // parse asks this only about the first control word of a group. Once it is true, the group and
    // each group inside it are hidden, because a new group starts as a copy of its parent's state.
    static const QSet<QByteArray> set = {
        "fonttbl", "colortbl", "stylesheet", "info", "listtable", "listoverridetable", "rsidtbl", "revtbl",
        "filetbl", "pgdsctbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "datastore",
        "latentstyles", "defchp", "defpap", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "pict", "object", "objdata", "shp", "shpinst", "shptxt",
        "nonshppict", "fldinst", "bkmkstart", "bkmkend", "listtext", "pntext", "pn", "pntxta", "pntxtb",
        "userprops", "docvar", "template", "author", "operator", "title", "subject", "keywords", "comment",
        "doccomm", "company", "category", "manager", "hlinkbase", "creatim", "revtim", "printim", "buptim",
        "txe", "xe", "tc", "rxe", "atnid", "atnauthor", "atnref", "atrfstart", "atrfend", "ftnsep", "ftnsepc",
        "ftncn", "aftnsep", "aftnsepc", "aftncn", "mmathPr", "private"};
    return set.contains(w);
}

// Control words that stand for one character of text.
char16_t charWord(const QByteArray &w)
{
    // Returns 0 for a word that is no character, so a word becomes a Char only when it is listed
    // here.
    static const QHash<QByteArray, char16_t> map = {
        {"tab", u'\t'},        {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003},
        {"enspace", 0x2002},   {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},    {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
    return map.value(w, 0);
}

// Control words that end a line of text for searching (a marker never spans them).
bool isBreak(const Tok &t) { return t.kind == Tok::Ctrl && t.code != cOther && t.code <= cLastBreak; }

// Hidden control words fail this test, so a \cell inside a hidden destination is never counted as
// a cell.
bool isWord(const Tok &t, TCode code) { return t.kind == Tok::Ctrl && !t.hidden && t.code == code; }

// Groups that are cell content rather than formatting: a cell given a new text loses them.
bool isContentGroup(const QVector<Tok> &toks, int open)
{
    // Skips line ends and \*, then lets the group's first control word decide. For example,
    // {\*\shppict …} or {\field …} is content, while {\b …} or a group that starts with text is
    // not.
    for (int i = open + 1; i < toks.size(); ++i) {
        const Tok &t = toks.at(i);
        if (t.kind == Tok::Raw && (t.raw == "\r" || t.raw == "\n"))
            continue;
        if (t.kind != Tok::Ctrl)
            return false;
        if (t.code == cStar)
            continue;
        return t.code >= cField && t.code <= cLastContent;
    }
    return false;
}

// The main text of toks[from, to) as a reader sees it, breaks as "\n".
void appendText(QString &out, const QVector<Tok> &toks, int from, int to)
{
    // Unlike index(), this shows characters written by the program as themselves.
    for (int k = from; k < to; ++k) {
        const Tok &t = toks.at(k);
        if (t.hidden)
            continue;
        if (t.kind == Tok::Char)
            out += QChar(t.ch);
        else if (isBreak(t))
            out += QLatin1Char('\n');
    }
}

// Counts braces from open and returns -1 when the group does not close within toks.
int matchingClose(const QVector<Tok> &toks, int open)
{
    int depth = 0;
    for (int i = open; i < toks.size(); ++i) {
        if (toks.at(i).kind == Tok::Open)
            ++depth;
        else if (toks.at(i).kind == Tok::Close && --depth == 0)
            return i;
    }
    return -1;
}

// Removes the text of toks[from, to): characters, line and paragraph breaks and
// content groups; formatting stays. Returns the new end of the range.
int clearText(QVector<Tok> &toks, int from, int to)
{
    // Compacts in place: kept is where the next surviving token goes, so the kept tokens stay in
    // order without a second vector.
    int kept = from;
    for (int i = from; i < to; ++i) {
        const Tok &t = toks.at(i);
        if (t.kind == Tok::Open && !t.hidden && isContentGroup(toks, i)) {
            // A content group is dropped whole only when it closes inside the range. Otherwise its
            // opening brace stays, and the tokens inside it are judged one by one.
            const int close = matchingClose(toks, i);
            if (close >= 0 && close < to) {
                i = close;
                continue;
            }
        }
        // Text means characters, \par, \line, \page and \-. \cell, \row and the other breaks stay,
        // so a row keeps its structure.
        const bool text = !t.hidden && (t.kind == Tok::Char || (t.kind == Tok::Ctrl && (t.code == cPar || t.code == cLine ||
                                                                                      t.code == cPage || t.code == cHyphen)));
        if (text)
            continue;
        if (kept != i)
            toks[kept] = std::move(toks[i]);
        ++kept;
    }
    toks.erase(toks.begin() + kept, toks.begin() + to);
    // A group whose text went has nothing left to format ({\uc1 …} of a value, {\b …}).
    // Kept, every copied row would carry one more of them per cell than the row it
    // was copied from, and documents would grow with the square of their rows.
    for (int i = from; i < kept; ++i) {
        if (toks.at(i).kind != Tok::Open || toks.at(i).hidden)
            continue;
        int j = i + 1;
        while (j < kept && ((toks.at(j).kind == Tok::Ctrl && (toks.at(j).code == cUc || toks.at(j).code == cOther)) ||
                            (toks.at(j).kind == Tok::Raw && (toks.at(j).raw == "\r" || toks.at(j).raw == "\n"))))
            ++j;
        if (j < kept && toks.at(j).kind == Tok::Close) {
            toks.erase(toks.begin() + i, toks.begin() + j + 1);
            kept -= j + 1 - i;
            // After ++i the loop looks again at the token before the removed group. For example,
            // in {\i{\b }} removing {\b } leaves {\i }, which is then removed too.
            i = std::max(from - 1, i - 2);   // the enclosing group may be empty now too
        }
    }
    return kept;
}

// Tokens that write the text; non-ASCII text goes in a group of its own that
// fixes the fallback count its \uN escapes rely on.
QVector<Tok> valueTokens(QString text)
{
    // appendEncoded drops '\r' and turns only '\n' into \line. Normalising here makes a lone '\r'
    // write a line break too, and makes "\r\n" write one break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QVector<Tok> out;
    bool ascii = true;
    for (const QChar c : std::as_const(text))
        if (c.unicode() >= 0x80)
            ascii = false;
    if (!ascii) {
        Tok open;
        open.kind = Tok::Open;
        open.raw = "{";
        Tok uc;
        uc.kind = Tok::Ctrl;
        uc.code = cUc;
        uc.param = 1;
        uc.hasParam = true;
        uc.raw = "\\uc1 ";
        out << open << uc;
    }
    for (const QChar c : std::as_const(text)) {
        Tok t;
        t.kind = Tok::Char;
        t.ch = c.unicode();
        t.value = true;
        out << t;
    }
    if (!ascii) {
        Tok close;
        close.kind = Tok::Close;
        close.raw = "}";
        out << close;
    }
    return out;
}

void appendEncoded(QByteArray &out, char16_t ch)
{
    switch (ch) {
    case u'\\': out += "\\\\"; return;
    case u'{': out += "\\{"; return;
    case u'}': out += "\\}"; return;
    case u'\t': out += "\\tab "; return;
    case u'\n': out += "\\line "; return;
    default: break;
    }
    if (ch < 0x20)
        return;   // other control characters have no place in a document
    if (ch < 0x80) {
        out += char(ch);
        return;
    }
    out += "\\u";
    out += QByteArray::number(int(qint16(ch)));
    out += '?';
}

// True when the bytes end in a control word that the next letter, digit, blank or
// minus would run into.
bool endsInOpenWord(const QByteArray &b)
{
    // Walks back over trailing digits and '-', then over letters; at least one letter must sit
    // right after a backslash. For example, "\fs24" is open, while "\fs24 " and "\\b" are not.
    int i = b.size() - 1;
    while (i >= 0 && (isdigit(uchar(b.at(i))) || b.at(i) == '-'))
        --i;
    const int digitsFrom = i + 1;
    while (i >= 0 && isalpha(uchar(b.at(i))))
        --i;
    // i + 1 == digitsFrom means there were no letters, as in "\-".
    if (i < 0 || b.at(i) != '\\' || i + 1 == digitsFrom)
        return false;
    // An even run of backslashes is escaped backslashes followed by plain letters: the bytes \\b
    // are a literal backslash, then "b".
    int slashes = 0;
    for (int k = i; k >= 0 && b.at(k) == '\\'; --k)
        ++slashes;
    return slashes % 2 == 1;
}

QByteArray bytesOf(const Tok &t)
{
    if (!t.raw.isEmpty())
        return t.raw;
    switch (t.kind) {
    case Tok::Open: return "{";
    case Tok::Close: return "}";
    case Tok::Char: {
        QByteArray b;
        appendEncoded(b, t.ch);
        return b;
    }
    case Tok::Ctrl: return {};   // every control word keeps or is given its text
    case Tok::Raw: return {};
    }
    return {};
}

// setParam(t, "irow", 3) gives the raw bytes "\irow3 ". The trailing space ends the word, so the
// next byte cannot run into it.
void setParam(Tok &t, const char *word, int value)
{
    t.param = value;
    t.hasParam = true;
    t.raw = "\\" + QByteArray(word) + QByteArray::number(value) + ' ';
}

} // namespace

// Rebuilt only when dirty. findReplaceAll calls this before searching each block.
void TRtfBlock::index() const
{
    if (!dirty)
        return;
    text.clear();
    map.clear();
    for (int i = 0; i < toks.size(); ++i) {
        const Tok &t = toks.at(i);
        if (t.hidden)
            continue;
        if (t.kind == Tok::Char) {
            // What the program wrote never takes part in a match.
            text += t.value ? QChar(0xFFFF) : QChar(t.ch);
            map << i;
        } else if (isBreak(t)) {
            text += QLatin1Char('\n');
            map << -1;
        }
    }
    dirty = false;
}

// ---------------------------------------------------------------- TRtfDocument

TRtfDocument::TRtfDocument() = default;
TRtfDocument::~TRtfDocument() = default;

// Guards the public calls, so one made before open() or after close() throws ERtfError.
void TRtfDocument::requireOpen() const
{
    if (!FOpen)
        throw ERtfError(QStringLiteral("Документ не открыт"));
}

// close() comes first, so a failed open leaves the document closed and empty rather than holding
// the previous file's blocks.
void TRtfDocument::open(const QString &fileName)
{
    close();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ERtfError(QStringLiteral("Не удалось открыть документ %1: %2").arg(fileName, f.errorString()));
    const QByteArray data = f.readAll();
    if (!data.trimmed().startsWith("{\\rtf"))
        throw ERtfError(QStringLiteral("Файл %1 не является документом RTF").arg(fileName));
    parse(data);
    FOpen = true;
}

// FTables holds pointers to blocks owned by FBlocks, so both are cleared together.
void TRtfDocument::close()
{
    FBlocks.clear();
    FTables.clear();
    FOpen = false;
}

void TRtfDocument::parse(const QByteArray &data)
{
    struct State {
        bool hidden = false;
        int uc = 1;
    };
    QVector<Tok> toks;
    toks.reserve(data.size() / 2);
    QVector<State> stack{State()};
    // Until \ansicpg is read, decodeByte passes bytes through as Latin-1. The code page is one
    // value for the whole document, not kept per group.
    int codepage = 1252;
    bool groupStart = false;
    // Trailing bytes after the outer group are kept as one Raw token, so they write back
    // unchanged.
    bool ended = false;   // the document's own group is closed: the rest is carried as is
    const int n = data.size();
    int i = 0;
    auto add = [&](Tok &&t) {
        t.hidden = t.hidden || stack.last().hidden;
        toks.push_back(std::move(t));
    };
    while (i < n) {
        const char c = data.at(i);
        if (ended) {
            Tok t;
            t.raw = data.mid(i);
            toks.push_back(std::move(t));
            break;
        }
        if (c == '{') {
            Tok t;
            t.kind = Tok::Open;
            t.raw = "{";
            add(std::move(t));
            stack.push_back(stack.last());
            groupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            if (stack.size() <= 1)
                throw ERtfError(QStringLiteral("Документ RTF повреждён: лишняя закрывающая скобка"));
            stack.pop_back();
            Tok t;
            t.kind = Tok::Close;
            t.raw = "}";
            add(std::move(t));
            groupStart = false;
            ++i;
            ended = stack.size() == 1;
            continue;
        }
        // Bare line ends are not text in RTF. They are kept as Raw, outside the hidden flag, only
        // so the file writes back as it was.
        if (c == '\r' || c == '\n') {
            Tok t;
            t.raw = QByteArray(1, c);
            toks.push_back(std::move(t));
            ++i;
            continue;
        }
        const bool firstInGroup = groupStart;
        groupStart = false;
        if (c != '\\') {
            // Inside a hidden group, a run of plain bytes up to the next delimiter becomes one Raw
            // token rather than one token per byte.
            if (stack.last().hidden) {
                int j = i;
                while (j < n && data.at(j) != '\\' && data.at(j) != '{' && data.at(j) != '}' && data.at(j) != '\r' &&
                       data.at(j) != '\n')
                    ++j;
                Tok t;
                t.raw = data.mid(i, j - i);
                add(std::move(t));
                i = j;
            } else {
                Tok t;
                t.kind = Tok::Char;
                t.ch = decodeByte(uchar(c), codepage);
                // Printable ASCII needs no raw, because appendEncoded writes the same byte back.
                if (uchar(c) >= 0x80 || uchar(c) < 0x20)
                    t.raw = QByteArray(1, c);   // written back as it was, not as the program would write it
                add(std::move(t));
                ++i;
            }
            continue;
        }
        // a backslash
        const int tokStart = i;
        if (i + 1 >= n)
            throw ERtfError(QStringLiteral("Документ RTF повреждён: обрыв в конце файла"));
        const char d = data.at(i + 1);
        // A control word is its letters, then an optional '-' and digits as its parameter, then
        // one space that belongs to the word.
        if (isalpha(uchar(d))) {
            int j = i + 1;
            while (j < n && isalpha(uchar(data.at(j))))
                ++j;
            Tok t;
            t.kind = Tok::Ctrl;
            const QByteArray word = data.mid(i + 1, j - i - 1);
            t.code = codeOf(word);
            int k = j;
            // A '-' with no digits after it is not taken: j stays put, and the '-' is read next as
            // text.
            if (k < n && data.at(k) == '-')
                ++k;
            const int digits = k;
            while (k < n && isdigit(uchar(data.at(k))))
                ++k;
            if (k > digits) {
                t.hasParam = true;
                t.param = data.mid(j, k - j).toInt();
                j = k;
            }
            if (j < n && data.at(j) == ' ')
                ++j;
            t.raw = data.mid(i, j - i);
            i = j;
            // The N bytes after \binN are binary and may hold braces or backslashes, so they go
            // into the token unread. N is cut down to what the file still holds.
            if (word == "bin" && t.hasParam && t.param > 0) {
                const int len = std::min(t.param, n - i);
                t.raw += data.mid(i, len);
                i += len;
                t.kind = Tok::Raw;
                add(std::move(t));
                continue;
            }
            if (word == "u" && t.hasParam) {
                const char16_t ch = char16_t(t.param < 0 ? t.param + 65536 : t.param);
                // the fallback characters that follow belong to this one
                for (int skip = stack.last().uc; skip > 0 && i < n; --skip) {
                    const char f = data.at(i);
                    if (f == '{' || f == '}')
                        break;
                    // Counted as one fallback character each: \'hh (four bytes), a control word
                    // with its parameter and space, a control symbol, or any other byte. A brace
                    // ends the fallback early.
                    if (f == '\\' && i + 1 < n && data.at(i + 1) == '\'')
                        i = std::min(n, i + 4);
                    else if (f == '\\' && i + 1 < n && isalpha(uchar(data.at(i + 1)))) {
                        int k2 = i + 1;
                        while (k2 < n && (isalnum(uchar(data.at(k2))) || data.at(k2) == '-'))
                            ++k2;
                        if (k2 < n && data.at(k2) == ' ')
                            ++k2;
                        i = k2;
                    } else
                        i += (f == '\\' ? 2 : 1);
                }
                // The fallback bytes go into raw, so the token reads as one character but writes
                // back exactly as it was read.
                t.raw = data.mid(tokStart, i - tokStart);
                if (stack.last().hidden) {
                    t.kind = Tok::Raw;
                } else {
                    t.kind = Tok::Char;
                    t.ch = ch;
                }
                add(std::move(t));
                continue;
            }
            // Words such as \tab or \emdash become Char tokens that keep their raw bytes. They
            // take part in searches but write back unchanged.
            if (!stack.last().hidden)
                if (const char16_t ch = charWord(word)) {
                    t.kind = Tok::Char;
                    t.ch = ch;
                    add(std::move(t));
                    continue;
                }
            if (word == "ansicpg" && t.hasParam)
                codepage = t.param;
            else if (t.code == cUc && t.hasParam)
                stack.last().uc = std::max(0, t.param);
            // The word's own token is added after the flag is set, so it is hidden too.
            if (firstInGroup && isHiddenDestination(word))
                stack.last().hidden = true;
            add(std::move(t));
            continue;
        }
        // \'hh is one byte in the current code page. Inside a hidden group it stays a Raw token.
        if (d == '\'') {
            Tok t;
            t.raw = data.mid(i, 4);
            if (!stack.last().hidden) {
                t.kind = Tok::Char;
                t.ch = decodeByte(uchar(data.mid(i + 2, 2).toInt(nullptr, 16)), codepage);
            }
            add(std::move(t));
            i += 4;
            continue;
        }
        Tok t;
        t.raw = data.mid(i, 2);
        i += 2;
        if (d == '\\' || d == '{' || d == '}' || d == '~' || d == '_') {
            if (!stack.last().hidden) {
                t.kind = Tok::Char;
                t.ch = d == '~' ? char16_t(0x00A0) : d == '_' ? char16_t(0x2011) : char16_t(d);
            }
        } else if (d == '\r' || d == '\n') {
            t.kind = Tok::Ctrl;   // a backslash before a line end is a paragraph end
            t.code = cPar;
        } else {
            t.kind = Tok::Ctrl;
            t.code = codeOf(QByteArray(1, d));
            if (d == '*' && firstInGroup)
                stack.last().hidden = true;
            groupStart = d == '*' && firstInGroup;   // the word after \* names the destination
        }
        add(std::move(t));
    }
    if (stack.size() != 1 || !ended)
        throw ERtfError(QStringLiteral("Документ RTF повреждён: не закрыта фигурная скобка"));

    // Rows: a row runs from its first \trowd (or from the end of what came before)
    // to its \row, with the closing braces that balance it. Consecutive rows with no
    // paragraph of plain text between them make one table.
    const int count = toks.size();
    // depth[k] is the brace depth before token k, and depth[count] is the depth after the last
    // token. For "{", "\b", "x", "}" the values are 0, 1, 1, 1, 0.
    QVector<int> depth(count + 1, 0);
    for (int k = 0; k < count; ++k)
        depth[k + 1] = depth[k] + (toks[k].kind == Tok::Open ? 1 : toks[k].kind == Tok::Close ? -1 : 0);
    struct Span {
        int start, end, table;
        bool copyable;
    };
    QVector<Span> rows;
    // Whether the current paragraph is in a table, one entry per open group, so the state comes
    // back when a brace closes.
    QVector<bool> intbl{false};
    int boundary = 0, firstTrowd = -1, firstCell = -1, tables = 0;
    bool tableOpen = false;
    for (int k = 0; k < count; ++k) {
        const Tok &t = toks.at(k);
        if (t.kind == Tok::Open) {
            intbl.push_back(intbl.last());
            continue;
        }
        if (t.kind == Tok::Close) {
            if (intbl.size() > 1)
                intbl.pop_back();
            continue;
        }
        if (t.kind != Tok::Ctrl || t.hidden)
            continue;
        // \intbl0 clears the state; \intbl with no parameter or a non-zero one sets it.
        if (t.code == cPard)
            intbl.last() = false;
        else if (t.code == cIntbl)
            intbl.last() = !t.hasParam || t.param != 0;
        else if (t.code == cItap)
            intbl.last() = t.param > 0;
        else if (t.code == cTrowd && firstTrowd < 0 && firstCell < 0)
            firstTrowd = k;
        else if (t.code == cCell && firstCell < 0)
            firstCell = k;
        else if ((t.code == cPar && !intbl.last()) || t.code == cSect) {
            tableOpen = false;
            boundary = k + 1;
            firstTrowd = firstCell = -1;
        } else if (t.code == cRow) {
            int start = firstTrowd;
            // With no \trowd, the row starts at the boundary, skipping closing braces and line
            // ends left over from what came before.
            if (start < 0) {
                start = boundary;
                while (start < k && (toks[start].kind == Tok::Close || toks[start].kind == Tok::Raw))
                    ++start;
            }
            int end = k;
            // The end takes in a closing brace only when it closes a group opened inside the row,
            // that is, when the depth before it is above the depth at the start.
            while (end + 1 < count && depth[end + 1] > depth[start] && toks[end + 1].kind == Tok::Close)
                ++end;
            // Balanced means the row ends at the depth it started at and never dips below it, so a
            // copy inserted after it keeps the braces matched.
            bool balanced = depth[end + 1] == depth[start];
            for (int m = start; balanced && m <= end; ++m)
                balanced = depth[m + 1] >= depth[start];
            if (!tableOpen)
                ++tables;
            tableOpen = true;
            rows.push_back({start, end, tables - 1, balanced});
            boundary = end + 1;
            firstTrowd = firstCell = -1;
        }
    }

    // Blocks: every row on its own, the rest cut after each paragraph.
    FBlocks.clear();
    // Table rows point at blocks owned by FBlocks. Each block lives on the heap, so these pointers
    // stay valid when FBlocks grows or shifts its elements.
    FTables.assign(tables, Table());
    int pos = 0;
    auto plain = [&](int from, int to) {
        auto block = std::make_unique<TRtfBlock>();
        for (int k = from; k < to; ++k) {
            block->toks.push_back(toks.at(k));
            // Cuts after each main-text \par that is not the last token of the range, so the
            // search text never spans paragraphs. The \par stays at the end of its block.
            if (isWord(toks.at(k), cPar) && k + 1 < to) {
                FBlocks.push_back(std::move(block));
                block = std::make_unique<TRtfBlock>();
            }
        }
        if (!block->toks.isEmpty())
            FBlocks.push_back(std::move(block));
    };
    for (const Span &r : std::as_const(rows)) {
        plain(pos, r.start);
        auto block = std::make_unique<TRtfBlock>();
        block->row = true;
        block->copyable = r.copyable;
        block->toks = toks.mid(r.start, r.end - r.start + 1);
        FTables[r.table].rows.push_back(block.get());
        FBlocks.push_back(std::move(block));
        pos = r.end + 1;
    }
    plain(pos, count);
}

int TRtfDocument::tableCount() const
{
    requireOpen();
    return int(FTables.size());
}

// n counts from 1; the returned TRtfTable keeps the 0-based index.
TRtfTable TRtfDocument::table(int n)
{
    requireOpen();
    if (n < 1 || n > int(FTables.size()))
        throw ERtfError(QStringLiteral("Запрошенный элемент коллекции не существует: таблица %1, в документе таблиц %2")
                            .arg(n)
                            .arg(FTables.size()));
    return TRtfTable(this, n - 1);
}

// Matches within each block from left to right without overlap: "aa" in "aaa" matches once, at 0.
// Returns the number of replacements across the whole document.
int TRtfDocument::findReplaceAll(const QString &text, const QString &value, Qt::CaseSensitivity cs)
{
    requireOpen();
    if (text.isEmpty())
        return 0;
    const QVector<Tok> insert = valueTokens(value);
    int replaced = 0;
    for (auto &block : FBlocks) {
        block->index();
        QVector<int> starts;
        for (int from = 0;;) {
            const int at = int(block->text.indexOf(text, from, cs));
            if (at < 0)
                break;
            starts << at;
            from = at + int(text.size());
        }
        if (starts.isEmpty())
            continue;
        // Each match: the value goes where its first character was, the other
        // characters go; formatting between them stays where it was.
        QVector<int> first(block->toks.size(), -1);
        QVector<bool> drop(block->toks.size(), false);
        for (const int at : std::as_const(starts)) {
            first[block->map.at(at)] = at;
            for (int k = at; k < at + text.size(); ++k)
                drop[block->map.at(k)] = true;
        }
        QVector<Tok> out;
        out.reserve(block->toks.size() + starts.size() * insert.size());
        for (int k = 0; k < block->toks.size(); ++k) {
            if (first.at(k) >= 0)
                out += insert;
            if (!drop.at(k))
                out << block->toks.at(k);
        }
        block->toks = std::move(out);
        block->dirty = true;
        replaced += int(starts.size());
    }
    return replaced;
}

// Concatenates the tokens' bytes. After a token that ends in an open control word, one space goes
// before a following letter, digit, blank or '-'. So \b followed by an inserted 'x' writes "\b x",
// and a following blank is not taken as the word's delimiter.
QByteArray TRtfDocument::toRtf() const
{
    QByteArray out;
    bool openWord = false;
    for (const auto &block : FBlocks)
        for (const Tok &t : block->toks) {
            const QByteArray b = bytesOf(t);
            if (b.isEmpty())
                continue;
            if (openWord) {
                const char c = b.at(0);
                if (isalnum(uchar(c)) || c == ' ' || c == '-')
                    out += ' ';
            }
            out += b;
            openWord = (t.kind == Tok::Ctrl || t.kind == Tok::Raw) && endsInOpenWord(b);
        }
    return out;
}

void TRtfDocument::saveAs(const QString &fileName)
{
    requireOpen();
    // Written beside the target and renamed over it, so a reader never sees half a
    // document. No flush to the disk: the document can always be made again, and
    // waiting for the disk would cost more than making it.
    const QByteArray data = toRtf();
    const QFileInfo target(fileName);
    // The temporary file sits in the target's folder, so the rename stays within one file system.
    QTemporaryFile f(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    bool ok = f.open() && f.write(data) == data.size() && f.flush();
    if (ok) {
        // Set explicitly, so the saved document gets owner read/write and read for group and
        // others, whatever the temporary file was created with.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
        f.close();
        ok = std::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(fileName).constData()) == 0;
        // Once renamed, auto-removal is turned off so the object's destructor does not try to
        // remove the file. When the rename fails, auto-removal is still on and the temporary file
        // goes.
        if (ok)
            f.setAutoRemove(false);
    }
    if (!ok) {
        // A folder that takes no new file may still let the file itself be rewritten.
        QFile direct(fileName);
        // Truncates the target and writes it in place, throwing with this file's error when that
        // fails too.
        if (!direct.open(QIODevice::WriteOnly | QIODevice::Truncate) || direct.write(data) != data.size() ||
            !direct.flush())
            throw ERtfError(
                QStringLiteral("Не удалось сохранить документ %1: %2").arg(fileName, direct.errorString()));
    }
}

// Leaves hidden text out, writes breaks as "\n", and includes the characters the program wrote.
QString TRtfDocument::plainText() const
{
    requireOpen();
    QString out;
    for (const auto &block : FBlocks)
        appendText(out, block->toks, 0, int(block->toks.size()));
    return out;
}

// ---------------------------------------------------------------- TRtfTable

TRtfBlock *TRtfTable::rowBlock(int row) const
{
    // row counts from 1; a row out of range throws with the table's row count.
    FDoc->requireOpen();
    const auto &rows = FDoc->FTables.at(FIndex).rows;
    if (row < 1 || row > int(rows.size()))
        throw ERtfError(QStringLiteral("Запрошенный элемент коллекции не существует: строка %1, в таблице строк %2")
                            .arg(row)
                            .arg(rows.size()));
    return rows.at(row - 1);
}

int TRtfTable::rowCount() const
{
    FDoc->requireOpen();
    return int(FDoc->FTables.at(FIndex).rows.size());
}

namespace {
// Token index of the column-th \cell of a row, or -1.
int cellEnd(const QVector<Tok> &toks, int column)
{
    // column counts from 1, so 0 or a negative column finds nothing.
    int seen = 0;
    for (int k = 0; k < toks.size(); ++k)
        if (isWord(toks.at(k), cCell) && ++seen == column)
            return k;
    return -1;
}
// The first cell starts at 0, so its range includes the row's \trowd definitions; clearText keeps
// those as formatting.
int cellStart(const QVector<Tok> &toks, int end)
{
    for (int k = end - 1; k >= 0; --k)
        if (isWord(toks.at(k), cCell))
            return k + 1;
    return 0;
}
} // namespace

// Counts main-text \cell words only. \nestcell has its own code and is not counted.
int TRtfTable::cellCount(int row) const
{
    const TRtfBlock *b = rowBlock(row);
    int cells = 0;
    for (const Tok &t : b->toks)
        if (isWord(t, cCell))
            ++cells;
    return cells;
}

// Copies the table's last row, emptied of text, and adds it as the new last row. It throws when
// the template's last row is not a balanced group sequence.
void TRtfTable::addRow()
{
    auto &rows = FDoc->FTables.at(FIndex).rows;
    TRtfBlock *last = rowBlock(rowCount());
    if (!last->copyable)
        throw ERtfError(QStringLiteral("Строку таблицы нельзя добавить: последняя строка шаблона не является "
                                       "законченной группой"));
    auto copy = std::make_unique<TRtfBlock>();
    copy->row = true;
    copy->toks = last->toks;
    // The range is the whole row, so every cell of the copy is emptied.
    clearText(copy->toks, 0, copy->toks.size());
    // A data row is no heading row repeated on each page, and only the new last row is the last.
    QVector<Tok> kept;
    kept.reserve(copy->toks.size());
    for (Tok &t : copy->toks) {
        if (isWord(t, cTrhdr))
            continue;
        // The new row's index in its table, counted from 0: with three rows before, the copy gets
        // \irow3.
        if (isWord(t, cIrow) || isWord(t, cIrowband))
            setParam(t, t.code == cIrow ? "irow" : "irowband", int(rows.size()));
        kept << t;
    }
    copy->toks = std::move(kept);
    // Only the old last row loses \lastrow; the copy keeps its own.
    last->toks.erase(std::remove_if(last->toks.begin(), last->toks.end(),
                                    [](const Tok &t) { return isWord(t, cLastrow); }),
                     last->toks.end());
    last->dirty = true;

    auto &blocks = FDoc->FBlocks;
    // The copy goes right after the old last row in FBlocks, so toRtf writes it there.
    auto at = std::find_if(blocks.begin(), blocks.end(), [last](const auto &b) { return b.get() == last; });
    TRtfBlock *raw = copy.get();
    blocks.insert(at + 1, std::move(copy));
    rows.push_back(raw);
}

// Clears the cell, then inserts the value at the cell's new end, just before its \cell. Formatting
// left in the cell comes before the value, so the value takes that formatting.
void TRtfTable::setCellText(int row, int column, const QString &text)
{
    TRtfBlock *b = rowBlock(row);
    const int end = cellEnd(b->toks, column);
    if (end < 0)
        throw ERtfError(QStringLiteral("Запрошенный элемент коллекции не существует: ячейка %1 строки %2, в строке ячеек %3")
                            .arg(column)
                            .arg(row)
                            .arg(cellCount(row)));
    const int newEnd = clearText(b->toks, cellStart(b->toks, end), end);
    const QVector<Tok> value = valueTokens(text);
    b->toks.insert(newEnd, value.size(), Tok());
    std::copy(value.begin(), value.end(), b->toks.begin() + newEnd);
    b->dirty = true;
}

// Reads the text between the previous \cell (or the row's start) and this one, including
// characters the program wrote.
QString TRtfTable::cellText(int row, int column) const
{
    const TRtfBlock *b = rowBlock(row);
    const int end = cellEnd(b->toks, column);
    if (end < 0)
        throw ERtfError(QStringLiteral("Запрошенный элемент коллекции не существует: ячейка %1 строки %2")
                            .arg(column)
                            .arg(row));
    QString out;
    appendText(out, b->toks, cellStart(b->toks, end), end);
    return out;
}
