/*
 * Stands in for pane navigation. Each call appends an id to a public list the test inspects, and
 * each editor request returns a new empty dialog parented to the caller.
 */
#pragma once

#include "ui/common/PaneNavigator.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

namespace ringlore::test {

// Records where the panes send the user; editor sheets are empty dialogs.
class RecordingNavigator : public PaneNavigator {
public:
    void showPerson(const CloudPerson& person) override { people << person.id; }
    void showNote(const CloudInteraction& interaction) override { notes << interaction.id; }
    QDialog* noteEditor(const CloudPerson& person, QWidget* parent) override
    {
        noteSheets << person.id;
        return sheet(parent);
    }
    QDialog* callEditor(const RawCallRow& call, const std::optional<CloudPerson>& suggested,
                        QWidget* parent) override
    {
        // Logged as "uniqueID/personId", with nothing after the slash when no person is suggested.
        callSheets << call.uniqueID + "/" + (suggested ? suggested->id : QString());
        return sheet(parent);
    }

    QStringList people, notes, noteSheets, callSheets;
    // Holds only the latest sheet. It becomes null once that dialog closes and deletes itself
    // through WA_DeleteOnClose.
    QPointer<QDialog> open;

private:
    QDialog* sheet(QWidget* parent)
    {
        open = new QDialog(parent);
        open->setAttribute(Qt::WA_DeleteOnClose);
        return open;
    }
};

} // namespace ringlore::test
