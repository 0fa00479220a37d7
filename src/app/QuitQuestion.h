#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>
#include <list>
#include <memory>

namespace ringlore {

class Sheet;

// What a quit at the user's word asks first, as desktop editors do: each open sheet holding
// typed text that is not saved comes forward in turn with "Save" (the default), "Don't Save"
// and "Cancel". Save saves as the sheet's own button does; a save that is refused stops the
// quit there, the sheet saying why. Don't Save closes the sheet and its text goes. Cancel keeps
// the sheet, its text and the program. A sheet that would refuse the save (its text is not
// complete) is asked with why, "Don't Save" and "Cancel", the default.
class QuitQuestion : public QObject {
    Q_OBJECT

public:
    // showWindow brings forward the window the sheets sit over.
    explicit QuitQuestion(std::function<void()> showWindow, QObject* parent = nullptr);
    ~QuitQuestion() override;

    // Whether a sheet on screen holds text typed and not saved.
    static bool needed();
    // The sheets on screen holding text typed and not saved.
    static QList<Sheet*> sheetsHoldingUnsavedText();
    // Asks, when a sheet holds unsaved text, and then tells whether the quit may go on. Asked
    // again while a question is open, it tells both askers its answer.
    void ask(std::function<void(bool quit)> then);
    // The same, answered before it returns: the session manager waits for the answer. When the
    // program quits by other means meanwhile (a termination signal), true: the quit goes on.
    bool askNow();
    // The question on screen, if any.
    QMessageBox* box() const { return m_box; }

private:
    using Askers = std::list<std::function<void(bool)>>;

    Askers::iterator enqueue(std::function<void(bool quit)> then);
    // Asks about the next sheet holding unsaved text, or ends: the quit may go on.
    void next();
    // Holds the connections to the sheet asked about, and goes on when the sheet goes.
    QObject* watchSheet(Sheet* sheet);
    void answered(Sheet* sheet, bool save, bool keep);
    // Waits for the sheet's save: saved, the next; refused, the end.
    void awaitSave(Sheet* sheet);
    void end(bool quit);

    std::function<void()> m_showWindow;
    Askers m_askers;
    QPointer<QMessageBox> m_box;
    std::unique_ptr<QObject> m_watch; // the context of the connections to the sheet
};

} // namespace ringlore
