/*
 * Runs a combo box on a QComboBox, which holds the item texts and the chosen index, while the
 * objects attached to items sit in a vector beside it; Insert, Delete and Clear change both in
 * step. Changes made by code run with the box's signals blocked. A choice by the user arrives
 * through activated and UserChose, and typing arrives through the edit field's textEdited.
 */
#include "platform/vcl/TComboBox.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
QComboBox *BoxOf(const TComboBox *C) { return C->Inner()->As<QComboBox>(); }

void CheckIndex(int32_t Index, int32_t Count)
{
    if (Index < 0 || Index >= Count)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}
} // namespace

int32_t TComboBoxStrings::Count() const { return BoxOf(FCombo)->count(); }

AnsiString TComboBoxStrings::Get(int32_t Index) const
{
    CheckIndex(Index, Count());
    return BoxOf(FCombo)->itemText(Index).toStdString();
}

void TComboBoxStrings::Put(int32_t Index, const AnsiString &S)
{
    CheckIndex(Index, Count());
    FCombo->Quietly([&] { BoxOf(FCombo)->setItemText(Index, QString::fromStdString(S)); });
}

TObject *TComboBoxStrings::GetObject(int32_t Index) const
{
    CheckIndex(Index, Count());
    return FObjects[static_cast<size_t>(Index)];
}

void TComboBoxStrings::PutObject(int32_t Index, TObject *Obj)
{
    CheckIndex(Index, Count());
    FObjects[static_cast<size_t>(Index)] = Obj;
}

void TComboBoxStrings::Insert(int32_t Index, const AnsiString &S)
{
    // One more than the count is allowed, so that an Index equal to Count() appends.
    CheckIndex(Index, Count() + 1);
    // Read before the change, because Qt chooses an item by itself when the first one goes into an
    // empty fixed list. With item 2 chosen, an insert at 1 moves the choice to 3 and an insert at
    // 3 leaves it at 2.
    const int32_t Chosen = FCombo->ItemIndex();
    FCombo->Quietly([&] {
        QComboBox *B = BoxOf(FCombo);
        B->insertItem(Index, QString::fromStdString(S));
        // Adding items chooses none of them; an item after which one was
        // inserted keeps being the chosen one.
        B->setCurrentIndex(Chosen < 0 ? -1 : (Chosen >= Index ? Chosen + 1 : Chosen));
    });
    // The empty slot keeps later objects lined up with their items.
    FObjects.insert(FObjects.begin() + Index, nullptr);
}

void TComboBoxStrings::Delete(int32_t Index)
{
    CheckIndex(Index, Count());
    // With item 2 chosen, deleting item 0 moves the choice to 1, and deleting item 2 leaves
    // nothing chosen.
    const int32_t Chosen = FCombo->ItemIndex();
    FCombo->Quietly([&] {
        QComboBox *B = BoxOf(FCombo);
        B->removeItem(Index);
        B->setCurrentIndex(Chosen == Index ? -1 : (Chosen > Index ? Chosen - 1 : Chosen));
    });
    // Only the pointer is dropped; the object itself is not freed.
    FObjects.erase(FObjects.begin() + Index);
}

void TComboBoxStrings::Clear()
{
    FCombo->Quietly([&] { BoxOf(FCombo)->clear(); });
    FObjects.clear();
}

TComboBox::TComboBox(TComponent *AOwner, TComboBoxStyle AStyle)
    : TStdControl(AOwner), FItems(std::make_unique<TComboBoxStrings>(this))
{
    auto *B = new QComboBox;
    B->setInsertPolicy(QComboBox::NoInsert);
    TStdControlInner::Embed(this, B);
    // activated reports only what the user does, and does so even when the item picked was already
    // the chosen one.
    QObject::connect(B, &QComboBox::activated, [this](int Index) { UserChose(Index); });
    SetStyle(AStyle);
    SetBounds(0, 0, 145, 21);
}

TComboBox::~TComboBox() = default;

// The old signal block and FQuiet are put back rather than cleared, so one call may run inside
// another. Typed text is saved first because Qt overwrites the edit field when the current item
// changes.
template <class F> void TComboBox::Quietly(F &&Change)
{
    QComboBox *B = BoxOf(this);
    const bool Was = FQuiet;
    FQuiet = true;
    const QString Typed = B->isEditable() ? B->currentText() : QString();
    const bool Blocked = B->blockSignals(true);
    Change();
    if (B->isEditable() && B->currentText() != Typed)
        B->setEditText(Typed);
    B->blockSignals(Blocked);
    FQuiet = Was;
}

void TComboBox::SetStyle(TComboBoxStyle Value)
{
    FStyle = Value;
    QComboBox *B = BoxOf(this);
    const int32_t Chosen = B->currentIndex();
    const bool WasEditable = B->isEditable();
    const bool Blocked = B->blockSignals(true);
    B->setEditable(Value == csDropDown);
    B->setCurrentIndex(Chosen);
    B->blockSignals(Blocked);
    // Qt makes a new edit field when the box becomes editable, so it is connected just then.
    // Without the WasEditable test, setting csDropDown twice would run Change twice for each key
    // typed.
    if (QLineEdit *E = B->lineEdit(); E && !WasEditable)
        QObject::connect(E, &QLineEdit::textEdited, [this](const QString &) {
            if (!FQuiet)
                Change();
        });
}

int32_t TComboBox::ItemIndex() const { return BoxOf(this)->currentIndex(); }

void TComboBox::SetItemIndex(int32_t Value)
{
    if (Value < -1 || Value >= Items()->Count())
        Value = -1;
    QComboBox *B = BoxOf(this);
    const bool Blocked = B->blockSignals(true);
    B->setCurrentIndex(Value);
    // Without a chosen item the edit field is emptied too, so no earlier text stays behind.
    if (Value < 0 && B->isEditable())
        B->setEditText(QString());
    B->blockSignals(Blocked);
}

void TComboBox::SetDropDownCount(int32_t Value) { BoxOf(this)->setMaxVisibleItems(Value); }

void TComboBox::UserChose(int Index)
{
    // The index is set before the events, so their handlers read the new choice.
    SetItemIndex(Index);
    Click();
    Change();
}

AnsiString TComboBox::GetText() const { return BoxOf(this)->currentText().toStdString(); }

void TComboBox::TextChanged()
{
    QComboBox *B = BoxOf(this);
    const QString T = QString::fromStdString(FText);
    const bool Blocked = B->blockSignals(true);
    const int Match = B->findText(T, Qt::MatchExactly);
    if (B->isEditable()) {
        // The index goes first, since setting it replaces the edit text. With no match it is -1
        // and T stays as free text.
        B->setCurrentIndex(Match);
        B->setEditText(T);
    } else if (Match >= 0) {
        // A fixed list can only show one of its items.
        B->setCurrentIndex(Match);
    }
    B->blockSignals(Blocked);
}

void TComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}
