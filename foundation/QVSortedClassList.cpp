/*
 * Keeps meta-objects sorted by case-insensitive class name, and one binary search serves both
 * registration and lookup. The list is made on the first RegisterClass, and Count treats a missing
 * list as empty.
 */
#include "QVSortedClassList.h"

#include "QVExceptions.h"

int TQVSortedClassList::RegisterClass(const QMetaObject* AClass)
{
    if (!FClasses)
        FClasses = std::make_unique<QList<const QMetaObject*>>();
    int Index = 0;
    // A miss leaves Index at the insertion point, which keeps the order; a hit returns the
    // existing index and adds nothing.
    if (!Find(QString::fromLatin1(AClass->className()), Index))
        FClasses->insert(Index, AClass);
    return Index;
}

bool TQVSortedClassList::Find(QStringView AClassName, int& AIndex) const
{
    bool Found = false;
    int L = 0;
    int H = Count() - 1;
    while (L <= H) {
        const int I = (L + H) / 2;
        const int Compared =
            QString::compare(QLatin1String(FClasses->at(I)->className()), AClassName, Qt::CaseInsensitive);
        if (Compared < 0) {
            L = I + 1;
        } else {
            // On a match the search keeps moving left, so L ends at the match: for [a, b, c] and
            // "B", I=1 matches (H=0), then I=0 is less (L=1), giving 1.
            H = I - 1;
            if (Compared == 0)
                Found = true;
        }
    }
    AIndex = L;
    return Found;
}

const QMetaObject* TQVSortedClassList::FindClass(QStringView AClassName) const
{
    int Index = 0;
    return Find(AClassName, Index) ? FClasses->at(Index) : nullptr;
}

const QMetaObject* TQVSortedClassList::Items(int AIndex) const
{
    if (!FClasses)
        return nullptr;
    // A negative index counts from the end; -1 is the last item.
    const int Index = AIndex < 0 ? Count() + AIndex : AIndex;
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FClasses->at(Index);
}
