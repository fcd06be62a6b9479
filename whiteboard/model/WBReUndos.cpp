/*
 * Records for undoing and redoing edits of board objects. Each Undo or Redo first runs the base
 * record, then swaps the page's selection with a copy, then swaps the record's own state with the
 * page's. Because every step is an exchange, Undo and Redo do the same thing, and the page returns
 * to its earlier state only when the calls alternate. Added and deleted objects move between the
 * page's list and the record, and a flag tells which side currently holds them. Moved, resized and
 * rotated objects exchange stored points or angles.
 */
#include "WBReUndos.h"

// ---------------------------------------------------------------------------------------------
// TWBMetaReUndo

TWBMetaReUndo::TWBMetaReUndo(TWBPage* APage, TRefMetaList* ASelection)
    : TBaseReUndo(APage), FSelection(ASelection), FSelectionCopy(std::make_unique<TRefMetaList>())
{
    // The copy is taken here, so the record has to be made before the edit changes the selection.
    FSelectionCopy->Assign(FSelection);
}

TWBMetaReUndo::~TWBMetaReUndo() = default;

void TWBMetaReUndo::Undo()
{
    TBaseReUndo::Undo();
    // The base record runs first, then the selection is exchanged.
    ExchangeSelection();
}

void TWBMetaReUndo::Redo()
{
    TBaseReUndo::Redo();
    ExchangeSelection();
}

// Undoing restores the selection of the moment the record was made, redoing the later one.
void TWBMetaReUndo::ExchangeSelection()
{
    // This is a three-way swap through Temp. After two calls both lists are back where they
    // started.
    TRefMetaList Temp;
    Temp.Assign(FSelection);
    FSelection->Assign(FSelectionCopy.get());
    FSelectionCopy->Assign(&Temp);
}

// ---------------------------------------------------------------------------------------------
// TAddMetaReUndo

TAddMetaReUndo::TAddMetaReUndo(TWBPage* APage, TRefMetaList* ASelection)
    : TWBMetaReUndo(APage, ASelection), FMetas(std::make_unique<TMetaList>())
{
    // While the add is in effect the page holds the objects. FMetas's ownership flag is the
    // record's only note of which side has them.
    FMetas->SetOwnsObjects(false);
}

TAddMetaReUndo::~TAddMetaReUndo() = default;

void TAddMetaReUndo::AddMeta(TWBMeta* AMeta)
{
    FMetas->Add(AMeta);
}

// The objects change hands only from their holder, so a repeated call cannot free them twice.
void TAddMetaReUndo::Undo()
{
    TWBMetaReUndo::Undo();
    if (FMetas->OwnsObjects())
        return;
    TMetaList* PageMetas = Page()->GetMetas();
    // Ownership is turned off around the removals and back on afterwards. The page list goes on
    // owning its remaining objects while these pass to FMetas.
    PageMetas->SetOwnsObjects(false);
    for (int I = 0; I < FMetas->Count(); ++I)
        PageMetas->Remove(FMetas->Items(I));
    PageMetas->SetOwnsObjects(true);
    FMetas->SetOwnsObjects(true);
}

void TAddMetaReUndo::Redo()
{
    TWBMetaReUndo::Redo();
    if (!FMetas->OwnsObjects())
        return;
    TMetaList* PageMetas = Page()->GetMetas();
    // The objects are appended at the end of the page's list.
    for (int I = 0; I < FMetas->Count(); ++I)
        PageMetas->Add(FMetas->Items(I));
    FMetas->SetOwnsObjects(false);
}

// ---------------------------------------------------------------------------------------------
// TMetaDeleted, TDeleteMetaReUndo

TMetaDeleted::~TMetaDeleted()
{
    // An entry frees its object only while the record holds it, so an object that is back on the
    // page is never freed here.
    if (Owned)
        delete Meta;
}

TDeleteMetaReUndo::TDeleteMetaReUndo(TWBPage* APage, TRefMetaList* ASelection)
    : TWBMetaReUndo(APage, ASelection), FDeleted(std::make_unique<TMetaDeletedList>())
{
}

TDeleteMetaReUndo::~TDeleteMetaReUndo() = default;

void TDeleteMetaReUndo::AddDeleted(TWBMeta* AMeta, int AIndex)
{
    // Owned starts as true because the deletion is already in effect when it is recorded.
    FDeleted->Add(new TMetaDeleted(AMeta, AIndex, true));
}

// Appended first and then moved entry by entry, so that each object regains the index it was deleted from.
void TDeleteMetaReUndo::Undo()
{
    TWBMetaReUndo::Undo();
    TMetaList* PageMetas = Page()->GetMetas();
    for (int I = 0; I < FDeleted->Count(); ++I) {
        TMetaDeleted* Entry = FDeleted->GetItem(I);
        if (!Entry->Owned)
            continue;
        PageMetas->Add(Entry->Meta);
        // The page holds the object now. A repeated Undo skips the entry instead of appending it
        // twice.
        Entry->Owned = false;
    }
    for (int I = 0; I < FDeleted->Count(); ++I) {
        const TMetaDeleted* Entry = FDeleted->GetItem(I);
        // For example, deleting b and d from [a, b, c, d] leaves [a, c]. Appending gives [a, c, b,
        // d], moving b to 1 gives [a, b, c, d], and d is already at 3. This works when entries
        // were added in ascending order of index.
        PageMetas->Move(PageMetas->IndexOf(Entry->Meta), Entry->Index);
    }
}

void TDeleteMetaReUndo::Redo()
{
    TWBMetaReUndo::Redo();
    TMetaList* PageMetas = Page()->GetMetas();
    // The page list stops owning its objects only while these are removed, then owns its remaining
    // objects again.
    PageMetas->SetOwnsObjects(false);
    for (int I = 0; I < FDeleted->Count(); ++I) {
        TMetaDeleted* Entry = FDeleted->GetItem(I);
        if (Entry->Owned)
            continue;
        PageMetas->Remove(Entry->Meta);
        // From now on, destroying the record frees the object.
        Entry->Owned = true;
    }
    PageMetas->SetOwnsObjects(true);
}

// ---------------------------------------------------------------------------------------------
// TMetaPoints, TWBMetaPointsReUndo

TMetaPoints::TMetaPoints() : FPointsBk(std::make_unique<TQVPointFList>()) {}

TMetaPoints::~TMetaPoints() = default;

TWBMetaPointsReUndo::TWBMetaPointsReUndo(TWBPage* APage, TRefMetaList* ASelection)
    : TWBMetaReUndo(APage, ASelection), FMetaPoints(std::make_unique<TMetaPointsList>())
{
}

TWBMetaPointsReUndo::~TWBMetaPointsReUndo() = default;

void TWBMetaPointsReUndo::AddMetas(const TMetaList* AList)
{
    for (int I = 0; I < AList->Count(); ++I) {
        TWBMeta* Meta = AList->GetItem(I);
        auto* Entry = new TMetaPoints;
        Entry->SetMeta(Meta);
        // The points are copied now, before the edit changes them. The first exchange therefore
        // puts back the points from before the edit.
        Entry->GetPointsBk()->Assign(Meta->GetPoints());
        FMetaPoints->Add(Entry);
    }
}

void TWBMetaPointsReUndo::Undo()
{
    TWBMetaReUndo::Undo();
    ExchangePoints();
}

void TWBMetaPointsReUndo::Redo()
{
    TWBMetaReUndo::Redo();
    ExchangePoints();
}

void TWBMetaPointsReUndo::ExchangePoints()
{
    for (int I = 0; I < FMetaPoints->Count(); ++I) {
        TMetaPoints* Entry = FMetaPoints->GetItem(I);
        TWBMeta* Meta = Entry->GetMeta();
        TQVPointFList Temp;
        Temp.Assign(Meta->GetPoints());
        Meta->GetPoints()->Assign(Entry->GetPointsBk());
        Entry->GetPointsBk()->Assign(&Temp);
        // Each object is flagged once its points have been replaced.
        Meta->SetRegionDirty(true);
    }
}

// ---------------------------------------------------------------------------------------------
// TRotateMetaReUndo

TRotateMetaReUndo::TRotateMetaReUndo(TWBPage* APage, TRefMetaList* ASelection)
    : TWBMetaReUndo(APage, ASelection), FMetaAngles(std::make_unique<TMetaAngleList>())
{
}

TRotateMetaReUndo::~TRotateMetaReUndo() = default;

void TRotateMetaReUndo::AddMetas(const TMetaList* AList)
{
    for (int I = 0; I < AList->Count(); ++I) {
        auto* Entry = new TMetaAngle;
        Entry->SetMeta(AList->GetItem(I));
        // The angle is recorded as it is when AddMetas is called.
        Entry->SetAngle(AList->GetItem(I)->GetAngle());
        FMetaAngles->Add(Entry);
    }
}

void TRotateMetaReUndo::Undo()
{
    TWBMetaReUndo::Undo();
    ExchangeAngles();
}

void TRotateMetaReUndo::Redo()
{
    TWBMetaReUndo::Redo();
    ExchangeAngles();
}

void TRotateMetaReUndo::ExchangeAngles()
{
    for (int I = 0; I < FMetaAngles->Count(); ++I) {
        TMetaAngle* Entry = FMetaAngles->GetItem(I);
        // The current angle is kept so it can be stored after the recorded one is applied.
        const float Angle = Entry->GetMeta()->GetAngle();
        Entry->GetMeta()->SetAngle(Entry->GetAngle());
        Entry->SetAngle(Angle);
    }
}
