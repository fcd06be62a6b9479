#include "WebPicturesClasses.h"

#include "Velorafn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool IsPictureRecord(const QJsonValue& AValue)
{
    const QJsonObject Object = AValue.toObject();
    return AValue.isObject() && Object.value(u"boardid").isDouble() &&
           Object.value(u"boardPath").isString() && Object.value(u"boardsize").isDouble();
}

bool IsCategoryRecord(const QJsonValue& AValue)
{
    const QJsonObject Object = AValue.toObject();
    if (!AValue.isObject() || !Object.value(u"_type").isString() || !Object.value(u"boardlist").isArray())
        return false;
    const QJsonArray Pictures = Object.value(u"boardlist").toArray();
    return std::all_of(Pictures.begin(), Pictures.end(), IsPictureRecord);
}

bool IsUsable(const TWebPicture* APicture)
{
    return APicture->Getboardsize() > 0 &&
           IsSafePathPart(QString::number(APicture->Getboardid()) + APicture->Extension()) &&
           APicture->Url().isValid();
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

bool TWebPictureTypeList::LoadCatalogue(const QByteArray& AUtf8)
{
    Clear();
    QJsonParseError Error;
    const QJsonDocument Document = QJsonDocument::fromJson(AUtf8, &Error);
    if (Error.error != QJsonParseError::NoError || !Document.isArray())
        return false;
    const QJsonArray Categories = Document.array();
    if (!std::all_of(Categories.begin(), Categories.end(), IsCategoryRecord))
        return false;
    LoadFromJson(Categories);
    for (int I = Count() - 1; I >= 0; --I) {
        TWebPictureList* Pictures = Types(I)->Getboardlist();
        if (!IsSafePathPart(Types(I)->Get_type())) {
            Delete(I);
            continue;
        }
        for (int J = Pictures->Count() - 1; J >= 0; --J)
            if (!IsUsable(Pictures->Pictures(J)))
                Pictures->Delete(J);
    }
    return true;
}

QString WebPicLibPath()
{
    return TVelorafn::GetAppDataPath() + QStringLiteral("WebPicLib/");
}

bool IsSafePathPart(const QString& AName)
{
    return !AName.isEmpty() && AName != u"." && !AName.contains(u'/') && !AName.contains(u'\\') &&
           !AName.contains(QChar(0)) && !AName.contains(QStringLiteral(".."));
}
