#include "vault_ui/editors/ItemEditorForms.h"

#include "VaultUiFixture.h"
#include "support/LockHolder.h"

#include <QSignalSpy>
#include <algorithm>
#include <optional>

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

class ItemEditorTest : public VaultUiTest {
protected:
    // Saves the form and tells whether it asked to be dismissed.
    static bool saveAndClose(ItemEditorForm& form)
    {
        bool dismissed = false;
        const QMetaObject::Connection seen = QObject::connect(
            &form, &ItemEditorForm::dismissRequested, &form, [&] { dismissed = true; });
        runTask(form.save());
        QObject::disconnect(seen);
        return dismissed;
    }

    std::unique_ptr<VaultStore> store = makeVault();
};

} // namespace

TEST_F(ItemEditorTest, SaveRulesTrimTheirOwnCharacters)
{
    const struct {
        QString text;
        bool note;    // blanks and line breaks removed
        bool promise; // blanks removed only
    } cases[] = {
        {QString(), false, false},
        {QStringLiteral(" \t "), false, false},
        {QStringLiteral("\n\n"), false, true},
        {QStringLiteral(" \r\n\t"), false, true},
        {QStringLiteral("  x  "), true, true},
    };
    for (const auto& c : cases) {
        NoteEditorForm note(*store, std::nullopt);
        note.setText(c.text);
        EXPECT_EQ(note.canSave(), c.note) << c.text.toStdString();
        PromiseEditorForm promise(*store);
        promise.setText(c.text);
        EXPECT_EQ(promise.canSave(), c.promise) << c.text.toStdString();
        ContactEditorForm contact(*store);
        contact.setName(c.text);
        contact.setPhone(QStringLiteral("+1 202 555 0142"));
        EXPECT_EQ(contact.canSave(), c.promise) << c.text.toStdString();
    }
    ContactEditorForm phoneOnly(*store);
    phoneOnly.setPhone(QStringLiteral("+1 202 555 0142"));
    EXPECT_FALSE(phoneOnly.canSave());
}

TEST_F(ItemEditorTest, TitlesAndStartingTexts)
{
    const VaultNoteItem note{"N", " kept as stored \n", "", ""};
    EXPECT_EQ(NoteEditorForm(*store, note).title(), QStringLiteral("Edit private note"));
    EXPECT_EQ(NoteEditorForm(*store, note).text(), note.text);
    EXPECT_EQ(NoteEditorForm(*store, std::nullopt).title(), QStringLiteral("New private note"));
    EXPECT_TRUE(NoteEditorForm(*store, std::nullopt).text().isEmpty());
    EXPECT_EQ(PromiseEditorForm(*store).title(), QStringLiteral("New private promise"));
    EXPECT_EQ(ContactEditorForm(*store).title(), QStringLiteral("New private contact"));
}

TEST_F(ItemEditorTest, ANewNoteIsStoredTrimmedAnEditedOneAsTyped)
{
    NoteEditorForm add(*store, std::nullopt);
    add.setText(QStringLiteral("  first line\n\n"));
    EXPECT_TRUE(saveAndClose(add));
    ASSERT_EQ(store->notes().size(), 1u);
    const VaultNoteItem stored = store->notes().at(0);
    EXPECT_EQ(stored.text, QStringLiteral("first line"));

    NoteEditorForm edit(*store, stored);
    edit.setText(QStringLiteral("  changed  \n\n"));
    EXPECT_TRUE(saveAndClose(edit));
    EXPECT_EQ(store->notes().at(0).id, stored.id);
    EXPECT_EQ(store->notes().at(0).text, QStringLiteral("  changed  \n\n"));

    NoteEditorForm unchanged(*store, store->notes().at(0));
    EXPECT_TRUE(saveAndClose(unchanged));
    EXPECT_EQ(store->notes().at(0).text, QStringLiteral("  changed  \n\n"));
}

TEST_F(ItemEditorTest, PromisesAndContactsAsTyped)
{
    PromiseEditorForm lineBreaks(*store);
    lineBreaks.setText(QStringLiteral("\n\n"));
    EXPECT_FALSE(saveAndClose(lineBreaks)); // the store trims line breaks too: nothing is kept
    EXPECT_EQ(lineBreaks.error(), QStringLiteral("There is nothing to save."));
    EXPECT_TRUE(store->promises().empty());

    PromiseEditorForm promise(*store);
    promise.setText(QStringLiteral(" send the photos "));
    EXPECT_TRUE(saveAndClose(promise));
    ASSERT_EQ(store->promises().size(), 1u);
    EXPECT_EQ(store->promises().at(0).text, QStringLiteral("send the photos"));
    EXPECT_FALSE(store->promises().at(0).done);

    ContactEditorForm contact(*store);
    contact.setName(QStringLiteral("Ada"));
    EXPECT_TRUE(saveAndClose(contact));
    ASSERT_EQ(store->contacts().size(), 1u);
    EXPECT_EQ(store->contacts().at(0).name, QStringLiteral("Ada"));
    EXPECT_TRUE(store->contacts().at(0).phone.isEmpty());
}

TEST_F(ItemEditorTest, SaveWhileDisabledDoesNothingAndSaveClearsAnOldError)
{
    PromiseEditorForm empty(*store);
    EXPECT_FALSE(saveAndClose(empty));

    store->setError(QStringLiteral("Could not save vault"));
    ContactEditorForm contact(*store);
    contact.setName(QStringLiteral("Grace"));
    EXPECT_TRUE(saveAndClose(contact));
    EXPECT_FALSE(store->error());
}

TEST_F(ItemEditorTest, AFailedSaveKeepsTheSheetWithTheTextAndTheStoresError)
{
    blockWrites();
    NoteEditorForm note(*store, std::nullopt);
    note.setText(QStringLiteral("kept"));
    EXPECT_FALSE(saveAndClose(note));
    EXPECT_EQ(note.error(), QStringLiteral("Could not save vault"));
    EXPECT_EQ(note.text(), QStringLiteral("kept"));
    EXPECT_TRUE(store->notes().empty());

    unblockWrites(); // the vault can be written again
    EXPECT_TRUE(saveAndClose(note));
    EXPECT_FALSE(note.error());
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes().at(0).text, QStringLiteral("kept"));
}

// Save is off while the change is written, and the sheet closes once it is in the file, beside
// what another copy of the program wrote meanwhile. When that copy deleted the note being
// edited, or the file now holds another vault, the sheet stays with the typed text and says why.
TEST_F(ItemEditorTest, TheSheetClosesOnlyOnceItsChangeIsInTheFile)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("mine"))));
    std::unique_ptr<VaultStore> other = makeStore(std::make_shared<VaultWriter>(vaultPath()));
    runTask(other->unlockAsync(passphrase));
    ASSERT_TRUE(runTask(other->addNoteAsync(QStringLiteral("other's"))));

    NoteEditorForm note(*store, std::nullopt);
    note.setText(QStringLiteral("typed"));
    bool dismissed = false;
    QObject::connect(&note, &ItemEditorForm::dismissRequested, [&] { dismissed = true; });
    QCoro::Task<void> saving = note.save();
    EXPECT_FALSE(note.canSave());
    EXPECT_FALSE(dismissed);
    runTask(std::move(saving));
    EXPECT_TRUE(dismissed);
    QStringList texts;
    for (const VaultNoteItem& item : store->notes())
        texts.append(item.text);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"mine", "other's", "typed"}));

    const auto mine = std::find_if(store->notes().begin(), store->notes().end(),
                                   [](const VaultNoteItem& n) { return n.text == "mine"; });
    ASSERT_NE(mine, store->notes().end());
    NoteEditorForm edit(*store, *mine);
    ASSERT_TRUE(runTask(other->deleteRecordAsync(QStringLiteral("private_notes"), mine->id)));
    edit.setText(QStringLiteral("edited"));
    EXPECT_FALSE(saveAndClose(edit));
    EXPECT_EQ(edit.error(), QStringLiteral("The item was changed or deleted in another copy of "
                                           "Ringlore, so this change was not saved."));
    EXPECT_EQ(edit.text(), QStringLiteral("edited"));
    EXPECT_EQ(store->notes().size(), 2u);

    QFile::remove(vaultPath());
    const std::unique_ptr<VaultStore> anotherVault = makeVault();
    NoteEditorForm kept(*store, std::nullopt);
    kept.setText(QStringLiteral("kept text"));
    EXPECT_FALSE(saveAndClose(kept));
    EXPECT_EQ(
        kept.error(),
        QStringLiteral("The Private Space was changed elsewhere and could not be read again."));
    EXPECT_EQ(kept.text(), QStringLiteral("kept text"));
    EXPECT_TRUE(kept.canSave());
}

// An editor saves only over the note as it opened it. Here another copy changed, or deleted,
// the note while the sheet was open, and this copy already shows that: a change of its own
// caught up with the other's file. The save is not kept; the sheet keeps the text typed, says
// why (once: not in the pane as well) and shows the note as it is now; a second save replaces
// that.
TEST_F(ItemEditorTest, AnEditorSavesOnlyOverTheNoteItOpened)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> mine = makeVault();
        ASSERT_TRUE(runTask(mine->addNoteAsync(QStringLiteral("original"))));
        const VaultNoteItem note = mine->notes().at(0);
        ASSERT_TRUE(runTask(mine->addNoteAsync(QStringLiteral("another note"))));
        const QString anotherNote =
            mine->notes().at(0).id == note.id ? mine->notes().at(1).id : mine->notes().at(0).id;
        std::unique_ptr<VaultStore> other = makeStore(std::make_shared<VaultWriter>(vaultPath()));
        runTask(other->unlockAsync(passphrase));

        NoteEditorForm editor(*mine, note);
        if (deleted)
            ASSERT_TRUE(
                runTask(other->deleteRecordAsync(QStringLiteral("private_notes"), note.id)));
        else
            ASSERT_TRUE(runTask(
                other->updateNoteAsync(note.id, QStringLiteral("theirs"),
                                       other->editBase(QStringLiteral("private_notes"), note.id))));
        ASSERT_TRUE(runTask(mine->deleteRecordAsync(QStringLiteral("private_notes"), anotherNote)));
        EXPECT_EQ(mine->notes().size(), deleted ? 0u : 1u);

        editor.setText(QStringLiteral("mine"));
        EXPECT_FALSE(saveAndClose(editor));
        EXPECT_EQ(editor.error(), QStringLiteral("The item was changed or deleted in another copy "
                                                 "of Ringlore, so this change was not saved."));
        EXPECT_FALSE(mine->error());
        EXPECT_EQ(editor.text(), QStringLiteral("mine"));
        ASSERT_TRUE(editor.current());
        EXPECT_EQ(editor.current()->deleted, deleted);
        EXPECT_EQ(editor.current()->text, deleted ? QString() : QStringLiteral("theirs"));
        EXPECT_EQ(editor.replaceHint(),
                  deleted ? QStringLiteral("Save again to bring it back with your text.")
                          : QStringLiteral("Save again to replace it with your text."));
        runTask(other->unlockAsync(passphrase)); // the file as it stands
        EXPECT_EQ(other->notes().size(), deleted ? 0u : 1u);

        EXPECT_TRUE(saveAndClose(editor));
        other->lock();
        runTask(other->unlockAsync(passphrase));
        ASSERT_EQ(other->notes().size(), 1u);
        EXPECT_EQ(other->notes().at(0).id, note.id);
        EXPECT_EQ(other->notes().at(0).text, QStringLiteral("mine"));
    }
}

// A note missing from the file when its edit is saved was deleted by another copy, or never
// saved at all: this program added it, and that add failed (before the edit was saved, or
// with it). The sheet tells which, and a second Save brings the note back, or adds it.
TEST_F(ItemEditorTest, TheSheetTellsANoteNeverSavedFromOneDeletedMeanwhile)
{
    enum class Fate { deletedElsewhere, addFailedBefore, addFailedWithTheEdit };
    const struct {
        const char* name;
        Fate fate;
        QString error;
        QString caption;
        QString hint;
    } cases[] = {
        {"deleted by another copy", Fate::deletedElsewhere,
         "The item was changed or deleted in another copy of Ringlore, so this change was not "
         "saved.",
         "The note was deleted meanwhile.", "Save again to bring it back with your text."},
        {"its add failed before", Fate::addFailedBefore,
         "An earlier change to this item was not saved, so this one was not either.",
         "The note was never saved: adding it failed.", "Save again to add it with your text."},
        {"its add failed with the edit", Fate::addFailedWithTheEdit, "Could not save vault",
         "The note was never saved: adding it failed.", "Save again to add it with your text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the edit: another copy holds the file until the edit joins the add's write.
        std::optional<LockHolder> other;
        if (c.fate == Fate::addFailedWithTheEdit) {
            other.emplace(QFileInfo(vaultPath()).path());
            ASSERT_TRUE(other->isHolding());
        }
        if (c.fate != Fate::deletedElsewhere)
            blockWrites();
        QCoro::Task<bool> adding = store->addNoteAsync(c.name);
        // The lists show it at once, and the sheet opens on it.
        const auto shown = std::find_if(store->notes().begin(), store->notes().end(),
                                        [&c](const VaultNoteItem& n) { return n.text == c.name; });
        ASSERT_NE(shown, store->notes().end());
        const QString id = shown->id;
        NoteEditorForm editor(*store, *shown);
        editor.setText(QStringLiteral("typed"));
        if (c.fate == Fate::deletedElsewhere) {
            ASSERT_TRUE(runTask(std::move(adding)));
            std::unique_ptr<VaultStore> deleting =
                makeStore(std::make_shared<VaultWriter>(vaultPath()));
            runTask(deleting->unlockAsync(passphrase));
            ASSERT_TRUE(runTask(deleting->deleteRecordAsync(QStringLiteral("private_notes"), id)));
        } else if (c.fate == Fate::addFailedBefore) {
            EXPECT_FALSE(runTask(std::move(adding)));
            unblockWrites();
        }

        QCoro::Task<void> saving = editor.save();
        other.reset();
        runTask(std::move(saving));
        if (c.fate == Fate::addFailedWithTheEdit) {
            EXPECT_FALSE(runTask(std::move(adding)));
            unblockWrites();
        }
        EXPECT_EQ(editor.error(), c.error);
        ASSERT_TRUE(editor.current());
        EXPECT_TRUE(editor.current()->deleted);
        EXPECT_EQ(editor.currentCaption(), c.caption);
        EXPECT_EQ(editor.replaceHint(), c.hint);

        EXPECT_TRUE(saveAndClose(editor));
        std::unique_ptr<VaultStore> reader = makeStore(std::make_shared<VaultWriter>(vaultPath()));
        runTask(reader->unlockAsync(passphrase));
        const auto saved = std::find_if(reader->notes().begin(), reader->notes().end(),
                                        [&id](const VaultNoteItem& n) { return n.id == id; });
        ASSERT_NE(saved, reader->notes().end());
        EXPECT_EQ(saved->text, QStringLiteral("typed"));
    }
}

// While its change waits the sheet says so, and after a few seconds why: here another copy of
// the program holds the vault's folder.
TEST_F(ItemEditorTest, WhileASaveWaitsTheSheetSaysSoAndWhy)
{
    PromiseEditorForm promise(*store);
    promise.setText(QStringLiteral("later"));
    LockHolder other(QFileInfo(vaultPath()).path());
    ASSERT_TRUE(other.isHolding());
    QCoro::Task<void> saving = promise.save();
    EXPECT_EQ(promise.status(), QStringLiteral("Saving…"));
    QSignalSpy told(&promise, &ItemEditorForm::changed);
    ASSERT_TRUE(told.wait(30'000));
    EXPECT_EQ(promise.status(),
              QStringLiteral("Saving… Another copy of Ringlore is using the Private Space; the "
                             "change is saved once it is done."));
    other.release();
    runTask(std::move(saving));
    EXPECT_FALSE(promise.status());
    EXPECT_EQ(store->promises().size(), 1u);
}
