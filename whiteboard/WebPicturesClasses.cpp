/*
 * Reads the web picture library's JSON catalogue into category and picture records, and maps each
 * kept picture to a file in its category's cache folder. WellFormed filters the raw JSON before
 * any record is built. The checks on names, size and address then run on the built objects. A
 * record that fails any check is dropped on its own, without affecting the others.
 */
#include "WebPicturesClasses.h"

#include "Velorafn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool IsPictureRecord(const QJsonValue& AValue)
{
    // For a non-object, toObject yields an empty object, so every field lookup below comes back
    // undefined.
    const QJsonObject Object = AValue.toObject();
    return AValue.isObject() && Object.value(u"boardid").isDouble() &&
           Object.value(u"boardPath").isString() && Object.value(u"boardsize").isDouble();
}

bool IsCategoryRecord(const QJsonValue& AValue)
{
    const QJsonObject Object = AValue.toObject();
    return AValue.isObject() && Object.value(u"_type").isString() && Object.value(u"boardlist").isArray();
}

// The categories of the right shape, each with its pictures of the right shape: one broken record costs
// only itself.
QJsonArray WellFormed(const QJsonArray& ACategories)
{
    QJsonArray Result;
    for (const QJsonValue& Value : ACategories) {
        if (!IsCategoryRecord(Value))
            continue;
        QJsonObject Category = Value.toObject();
        QJsonArray Pictures;
        for (const QJsonValue& Picture : Category.value(u"boardlist").toArray())
            if (IsPictureRecord(Picture))
                Pictures.append(Picture);
        // The filtered array replaces boardlist in this copy of the category; ACategories itself
        // is left unchanged.
        Category.insert(QStringLiteral("boardlist"), Pictures);
        Result.append(Category);
    }
    return Result;
}

bool IsUsable(const TWebPicture* APicture)
{
    // The size must lie in 1..8388608 bytes (8 << 20). The cache name made of id and extension
    // must be one path component, e.g. 12 and ".png" give "12.png". Url must also not be empty.
    return APicture->Getboardsize() > 0 && APicture->Getboardsize() <= TWebPictureTypeList::MaxPictureSize &&
           IsSafePathPart(QString::number(APicture->Getboardid()) + APicture->Extension()) &&
           APicture->Url().isValid();
}

// A picture named with http on a catalogue that came over https is fetched over https too.
void UpgradeToHttps(TWebPicture* APicture)
{
    const QString Path = APicture->GetboardPath().trimmed();
    if (Path.startsWith(u"http:", Qt::CaseInsensitive))
        APicture->SetboardPath(QStringLiteral("https:") + Path.mid(5));
}

} // namespace

QString TWebPicture::Extension() const
{
    const QString& Path = FboardPath;
    for (qsizetype I = Path.size() - 1; I >= 0 && Path[I] != u'\\' && Path[I] != u':'; --I)
        if (Path[I] == u'.')
            return Path.mid(I);
    return {};
}

QUrl TWebPicture::Url() const
{
    const QUrl Result(FboardPath, QUrl::TolerantMode);
    const QString Scheme = Result.scheme().toLower();
    if (!Result.isValid() || Result.host().isEmpty() || (Scheme != u"http" && Scheme != u"https"))
        return {};
    return Result;
}

QString TWebPictureType::Folder() const
{
    return WebPicLibPath() + F_type + u'/';
}

QString TWebPictureType::PictureFile(const TWebPicture* APicture) const
{
    return Folder() + QString::number(APicture->Getboardid()) + APicture->Extension();
}

bool TWebPictureTypeList::LoadCatalogue(const QByteArray& AUtf8, bool AHttpsOnly)
{
    // Cleared first, so a text that does not parse leaves the list empty rather than holding the
    // previous catalogue.
    Clear();
    QJsonParseError Error;
    const QJsonDocument Document = QJsonDocument::fromJson(AUtf8, &Error);
    if (Error.error != QJsonParseError::NoError || !Document.isArray())
        return false;
    LoadFromJson(WellFormed(Document.array()));
    for (int I = Count() - 1; I >= 0; --I) {
        TWebPictureList* Pictures = Types(I)->Getboardlist();
        if (!IsSafePathPart(Types(I)->Get_type())) {
            Delete(I);
            continue;
        }
        for (int J = Pictures->Count() - 1; J >= 0; --J) {
            if (AHttpsOnly)
                UpgradeToHttps(Pictures->Pictures(J));
            if (!IsUsable(Pictures->Pictures(J)))
                Pictures->Delete(J);
        }
    }
    // Cut after filtering, so MaxCategories counts only the categories that were kept.
    while (Count() > MaxCategories)
        Delete(Count() - 1);
    return true;
}

QString WebPicLibPath()
{
    return TVelorafn::GetAppDataPath() + QStringLiteral("WebPicLib/");
}

bool IsSafePathPart(const QString& AName)
{
    // ".." anywhere in the name rejects names like "a..b" as well; "." alone is rejected, while a
    // name such as ".png" passes.
    return !AName.isEmpty() && AName != u"." && !AName.contains(u'/') && !AName.contains(u'\\') &&
           !AName.contains(QChar(0)) && !AName.contains(QStringLiteral(".."));
}
