#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <memory>

// Classes kept in class-name order, looked up by name without regard to case. A class is its
// meta-object, as a class reference would be.
class TQVSortedClassList {
public:
    // The index where the class is or was inserted; a class whose name differs from a registered one
    // only by case is not added.
    int RegisterClass(const QMetaObject* AClass);
    // Whether a class of that name is registered; AIndex is its index or the insertion point.
    bool Find(QStringView AClassName, int& AIndex) const;
    // Null when no class of that name is registered.
    const QMetaObject* FindClass(QStringView AClassName) const;

    int Count() const { return FClasses ? int(FClasses->size()) : 0; }
    // Null before the first registration; a negative index counts from the end.
    const QMetaObject* Items(int AIndex) const;

private:
    // Made on first use.
    std::unique_ptr<QList<const QMetaObject*>> FClasses;
};
