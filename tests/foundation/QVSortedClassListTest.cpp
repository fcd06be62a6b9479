/*
 * Tests TQVSortedClassList, which keeps meta-objects ordered by class name without regard to
 * letter case. Four empty Q_GADGET classes give names that collide or reorder once case is
 * ignored; the moc output included at the end supplies their staticMetaObject. The tests cover
 * registration order and duplicates, Find's insertion point on a miss, and Items indexing, where
 * an empty list gives null and a filled one counts negative indexes from the end and throws
 * outside the range.
 */
#include "QVSortedClassList.h"

#include "QVExceptions.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// Classes whose names differ in letter case and sort differently by case.
class TBeta {
    Q_GADGET
};
class Talpha {
    Q_GADGET
};
class TGamma {
    Q_GADGET
};
class TGAMMA {
    Q_GADGET
};

QStringList Names(const TQVSortedClassList& AList)
{
    QStringList Result;
    for (int I = 0; I < AList.Count(); ++I)
        Result.append(QString::fromLatin1(AList.Items(I)->className()));
    return Result;
}

} // namespace

TEST(TQVSortedClassListTest, EmptyListHasNoItems)
{
    const TQVSortedClassList List;
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.Items(0), nullptr);
    EXPECT_EQ(List.Items(-1), nullptr);
    int Index = -1;
    EXPECT_FALSE(List.Find(u"TBeta", Index));
    EXPECT_EQ(Index, 0);
    EXPECT_EQ(List.FindClass(u"TBeta"), nullptr);
}

TEST(TQVSortedClassListTest, RegistersInNameOrderWithoutRegardToCase)
{
    TQVSortedClassList List;
    // TGAMMA equals TGamma once case is ignored, so registering it returns TGamma's index 2 and
    // adds nothing; TBeta again returns its existing 1; QObject goes first as "q" precedes "t".
    struct TCase {
        const QMetaObject* Class;
        int Index;
        QStringList Names;
    } const Cases[] = {
        {&TGamma::staticMetaObject, 0, {"TGamma"}},
        {&TBeta::staticMetaObject, 0, {"TBeta", "TGamma"}},
        {&Talpha::staticMetaObject, 0, {"Talpha", "TBeta", "TGamma"}},
        {&TGAMMA::staticMetaObject, 2, {"Talpha", "TBeta", "TGamma"}},
        {&TBeta::staticMetaObject, 1, {"Talpha", "TBeta", "TGamma"}},
        {&QObject::staticMetaObject, 0, {"QObject", "Talpha", "TBeta", "TGamma"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Class->className());
        EXPECT_EQ(List.RegisterClass(Case.Class), Case.Index);
        EXPECT_EQ(Names(List), Case.Names);
    }
}

TEST(TQVSortedClassListTest, FindsByNameOrGivesTheInsertionPoint)
{
    TQVSortedClassList List;
    for (const QMetaObject* Class :
         {&TGamma::staticMetaObject, &Talpha::staticMetaObject, &TBeta::staticMetaObject})
        List.RegisterClass(Class);
    // A miss sets Index to where the name would go: "TBet" before "TBeta" at 1, "TBetaX" after it
    // at 2, and the empty string at 0.
    struct TCase {
        const char16_t* Name;
        bool Found;
        int Index;
    } const Cases[] = {
        {u"talpha", true, 0}, {u"TBETA", true, 1},   {u"TGamma", true, 2}, {u"A", false, 0},
        {u"TBet", false, 1},  {u"TBetaX", false, 2}, {u"Z", false, 3},     {u"", false, 0},
    };
    for (const TCase& Case : Cases) {
        const QString Name = QString::fromUtf16(Case.Name);
        SCOPED_TRACE(qPrintable(Name));
        int Index = -1;
        EXPECT_EQ(List.Find(Name, Index), Case.Found);
        EXPECT_EQ(Index, Case.Index);
        EXPECT_EQ(List.FindClass(Name), Case.Found ? List.Items(Case.Index) : nullptr);
    }
}

TEST(TQVSortedClassListTest, NegativeIndexCountsFromTheEnd)
{
    TQVSortedClassList List;
    List.RegisterClass(&TGamma::staticMetaObject);
    List.RegisterClass(&TBeta::staticMetaObject);
    EXPECT_EQ(List.Items(-1), &TGamma::staticMetaObject);
    EXPECT_EQ(List.Items(-2), &TBeta::staticMetaObject);
    // With two items, -3 and 2 each lie one past an end, so both throw.
    EXPECT_THROW(List.Items(-3), EListError);
    EXPECT_THROW(List.Items(2), EListError);
}

#include "QVSortedClassListTest.moc"
