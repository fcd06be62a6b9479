#pragma once

#include "QVXmlNodes.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class TXmlArena;

class TXmlDocument {
public:
    // Deeper element nesting in a text is refused.
    static constexpr int MaxDepth = XmlMaxDepth;

    TXmlDocument();
    explicit TXmlDocument(QStringView ARootName);
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;
    ~TXmlDocument();

    TXmlNode* Root() const { return FRoot; }
    // Takes ownership; frees the previous root.
    void SetRoot(TXmlNode* ARoot);

    // From the stream's position to its end; a memory buffer at position 0 is parsed without a copy.
    void LoadFromStream(QIODevice* AStream);
    void LoadFromUtf8(const QByteArray& AText);
    // The same for a text that must be read whole: one that ends with elements still open (cut short)
    // raises EXmlException instead of giving the part read.
    void LoadWholeUtf8(const QByteArray& AText);
    QByteArray SaveToUtf8() const;
    QString SaveToWideString() const;
    void SaveToStream(QIODevice* AStream) const;

    bool Formatted = true;
    bool WriteDeclaration = true;

private:
    friend class TXmlWriter;
    void Clear();
    bool Parse(const QByteArray& AText);
    // Drops the tree; the arena and the source stay.
    void FreeTree();

    TXmlArena* FArena = nullptr;
    TXmlNode* FRoot = nullptr;
    QByteArray FSource; // names and values of parsed elements point into it
};
