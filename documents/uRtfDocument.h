#pragma once
// Our own document component: opens an RTF file, finds its tables, appends rows,
// writes cell texts, replaces marker texts and saves it again, touching nothing
// else in the file. Only the main text is seen; headers, footers, pictures and
// field codes are carried through unchanged.
//
// Text the program writes (cell texts and replacement values) is taken literally
// and is never matched by a later search, so a customer named "#itog#" stays so.

#include <QString>
#include <QVector>
#include <memory>
#include <stdexcept>
#include <vector>

class ERtfError : public std::runtime_error {
public:
    explicit ERtfError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &message() const { return FMessage; }

private:
    QString FMessage;
};

class TRtfDocument;
struct TRtfBlock;

// One table of the main text. Rows and columns count from 1.
class TRtfTable {
public:
    int rowCount() const;
    // Appends a row formatted like the last one, with empty cells.
    void addRow();
    // Replaces everything in the cell by the text; "\n" starts a new line.
    void setCellText(int row, int column, const QString &text);
    QString cellText(int row, int column) const;
    int cellCount(int row) const;

private:
    friend class TRtfDocument;
    TRtfTable(TRtfDocument *doc, int index) : FDoc(doc), FIndex(index) {}
    TRtfBlock *rowBlock(int row) const;
    TRtfDocument *FDoc;
    int FIndex;
};

class TRtfDocument {
public:
    TRtfDocument();
    ~TRtfDocument();
    TRtfDocument(const TRtfDocument &) = delete;
    TRtfDocument &operator=(const TRtfDocument &) = delete;

    // Throws ERtfError when the file cannot be read or is no well-formed RTF.
    void open(const QString &fileName);
    bool isOpen() const { return FOpen; }
    void close();

    int tableCount() const;
    // The Nth table of the main text in document order, from 1; throws when there is none.
    TRtfTable table(int n);

    // Replaces every occurrence of text in the main text by value; an occurrence may
    // be split by formatting. Returns the number of replacements.
    int findReplaceAll(const QString &text, const QString &value,
                       Qt::CaseSensitivity cs = Qt::CaseInsensitive);

    // Writes the document (all or nothing: an existing file is replaced only once
    // the new one is complete).
    void saveAs(const QString &fileName);

    // The main text as a reader sees it: paragraphs, cells and rows end with "\n".
    QString plainText() const;

    QByteArray toRtf() const;

private:
    friend class TRtfTable;
    struct Table {
        std::vector<TRtfBlock *> rows;
    };
    void parse(const QByteArray &data);
    void requireOpen() const;

    bool FOpen = false;
    std::vector<std::unique_ptr<TRtfBlock>> FBlocks;
    std::vector<Table> FTables;
};
