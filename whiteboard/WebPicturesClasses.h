#pragma once

#include "QVXmlPersistent.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

// One picture of the web picture library's catalogue.
class TWebPicture : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TWebPicture)
    Q_PROPERTY(int boardid READ Getboardid WRITE Setboardid)
    Q_PROPERTY(QString boardtype READ Getboardtype WRITE Setboardtype)
    Q_PROPERTY(QString boardnm READ Getboardnm WRITE Setboardnm)
    Q_PROPERTY(QString boardPath READ GetboardPath WRITE SetboardPath)
    Q_PROPERTY(QString boardcreattm READ Getboardcreattm WRITE Setboardcreattm)
    Q_PROPERTY(int boardsize READ Getboardsize WRITE Setboardsize)

public:
    int Getboardid() const { return Fboardid; }
    void Setboardid(int AValue) { Fboardid = AValue; }
    QString Getboardtype() const { return Fboardtype; }
    void Setboardtype(const QString& AValue) { Fboardtype = AValue; }
    QString Getboardnm() const { return Fboardnm; }
    void Setboardnm(const QString& AValue) { Fboardnm = AValue; }
    QString GetboardPath() const { return FboardPath; }
    void SetboardPath(const QString& AValue) { FboardPath = AValue; }
    QString Getboardcreattm() const { return Fboardcreattm; }
    void Setboardcreattm(const QString& AValue) { Fboardcreattm = AValue; }
    int Getboardsize() const { return Fboardsize; }
    void Setboardsize(int AValue) { Fboardsize = AValue; }

    // The cached file's extension: the text from the last dot after the last backslash or colon of
    // boardPath, with the dot; empty without such a dot.
    QString Extension() const;
    // Where the picture is fetched from: boardPath percent-encoded; an empty URL unless http or https.
    QUrl Url() const;

    bool NeedDownload = true;

private:
    int Fboardid = 0;
    QString Fboardtype;
    QString Fboardnm;
    QString FboardPath;
    QString Fboardcreattm;
    int Fboardsize = 0;
};

class TWebPictureList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TWebPictureList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TWebPicture; }
    TWebPicture* Pictures(int AIndex) const { return static_cast<TWebPicture*>(Items(AIndex)); }
};

// One category: a section of the pane and a folder of the cache.
class TWebPictureType : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TWebPictureType)
    Q_PROPERTY(QString _type READ Get_type WRITE Set_type)
    Q_PROPERTY(TWebPictureList* boardlist READ Getboardlist)

public:
    QString Get_type() const { return F_type; }
    void Set_type(const QString& AValue) { F_type = AValue; }
    TWebPictureList* Getboardlist() const { return Fboardlist.get(); }

    // The category's cache folder, with a trailing '/'.
    QString Folder() const;
    // The picture's cached file in the category's folder.
    QString PictureFile(const TWebPicture* APicture) const;

private:
    QString F_type;
    std::unique_ptr<TWebPictureList> Fboardlist = std::make_unique<TWebPictureList>();
};

class TWebPictureTypeList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TWebPictureTypeList)

public:
    TXmlBaseObject* CreateItem(const QString& AName) override { return new TWebPictureType; }
    TWebPictureType* Types(int AIndex) const { return static_cast<TWebPictureType*>(Items(AIndex)); }

    // Loads the catalogue from its UTF-8 JSON text: an array of categories, each with a text "_type" and
    // an array "boardlist" of pictures, each with a number "boardid", a text "boardPath" and a number
    // "boardsize". False, and nothing loaded, for a text that is not such an array. A record of another
    // shape is left out on its own, as are categories and pictures whose names would leave the library
    // folder, pictures that cannot be fetched over http or https, pictures over MaxPictureSize, and the
    // categories after the first MaxCategories. AHttpsOnly fetches pictures named with http over https.
    bool LoadCatalogue(const QByteArray& AUtf8, bool AHttpsOnly = false);

    // Whatever the catalogue says a picture's size is, no more is fetched or kept.
    static constexpr int MaxPictureSize = 8 << 20;
    static constexpr int MaxCategories = 64;
};

// The web picture library's folder in the per-user data folder, with a trailing '/'.
QString WebPicLibPath();
// A name from the server used as one component of a cache path: not empty, no '/', '\', NUL or "..".
bool IsSafePathPart(const QString& AName);
