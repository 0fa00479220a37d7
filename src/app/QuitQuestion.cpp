/*
 * Asks, sheet by sheet, whether text typed in each visible sheet should be saved before quitting,
 * and gives one yes-or-no to every waiting asker. Callers queue through ask or the blocking
 * askNow; the first queued starts next, which shows a window-modal box over the first such sheet
 * and passes the click to answered. A save goes through awaitSave. m_watch owns the connections to
 * the current sheet, so resetting it drops them; end answers all askers at once.
 */
#include "app/QuitQuestion.h"

#include "widgets/Sheet.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <utility>

namespace ringlore {

namespace {

QPushButton* addButton(QMessageBox& box, const QString& text, QMessageBox::ButtonRole role)
{
    QPushButton* button = box.addButton(text, role);
    button->setAccessibleName(text);
    return button;
}

// Over the sheet, which it names. Asks whether to save, or says why its text cannot be.
QMessageBox* questionOver(Sheet* sheet, const std::optional<QString>& refusal)
{
    auto* box = new QMessageBox(sheet);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quit Ringlore"));
    box->setTextFormat(Qt::PlainText); // the title may hold a person's name
    if (refusal) {
        box->setText(
            QStringLiteral("What you typed in “%1” cannot be saved.").arg(sheet->windowTitle()));
        box->setInformativeText(*refusal + QStringLiteral(" If you quit, it is lost."));
    } else {
        box->setText(QStringLiteral("Do you want to save what you typed in “%1”?")
                         .arg(sheet->windowTitle()));
        box->setInformativeText(
            QStringLiteral("If you don't save it, it is lost when Ringlore quits."));
    }
    // Names each label in the box after its own text, once the texts are set, so assistive
    // technology reads the question.
    for (QLabel* label : box->findChildren<QLabel*>())
        label->setAccessibleName(label->text());
    return box;
}

} // namespace

QuitQuestion::QuitQuestion(std::function<void()> showWindow, QObject* parent)
    : QObject(parent), m_showWindow(std::move(showWindow))
{
}

QuitQuestion::~QuitQuestion() = default;

bool QuitQuestion::needed()
{
    return !sheetsHoldingUnsavedText().isEmpty();
}

QList<Sheet*> QuitQuestion::sheetsHoldingUnsavedText()
{
    QList<Sheet*> sheets;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<Sheet*>(window);
        if (sheet && sheet->isVisible() && sheet->holdsUnsavedText())
            sheets.append(sheet);
    }
    return sheets;
}

void QuitQuestion::ask(std::function<void(bool quit)> then)
{
    enqueue(std::move(then));
}

QuitQuestion::Askers::iterator QuitQuestion::enqueue(std::function<void(bool quit)> then)
{
    const auto asker = m_askers.insert(m_askers.end(), std::move(then));
    // Only the first asker starts a question; later ones wait in the list and get the same answer
    // from end.
    if (m_askers.size() == 1)
        next();
    return asker;
}

bool QuitQuestion::askNow()
{
    std::optional<bool> answer;
    QEventLoop loop;
    // The callback writes into this frame's answer and loop; when no sheet holds unsaved text,
    // enqueue answers before it returns and the loop never runs.
    const Askers::iterator asker = enqueue([&answer, &loop](bool quit) {
        answer = quit;
        loop.quit();
    });
    if (!answer)
        loop.exec();
    if (answer)
        return *answer;
    // The program ended the loop: it quits. Nothing may call into this frame once it is gone.
    m_askers.erase(asker);
    return true;
}

void QuitQuestion::next()
{
    const QList<Sheet*> sheets = sheetsHoldingUnsavedText();
    if (sheets.isEmpty()) {
        end(true);
        return;
    }
    Sheet* sheet = sheets.first();
    m_showWindow();
    sheet->raise();
    sheet->activateWindow();

    const std::optional<QString> refusal = sheet->saveRefusal();
    QMessageBox* box = questionOver(sheet, refusal);
    QPushButton* save =
        refusal ? nullptr : addButton(*box, QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* dontSave =
        addButton(*box, QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton* cancel = addButton(*box, QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(save ? save : cancel);
    box->setEscapeButton(cancel);
    QObject* watch = watchSheet(sheet);
    connect(box, &QMessageBox::finished, watch, [this, box, sheet, save, dontSave] {
        // Save only when Save itself was clicked; keep unless Don't Save was clicked, so Escape or
        // closing the box counts as Cancel.
        answered(sheet, save && box->clickedButton() == save, box->clickedButton() != dontSave);
    });
    m_box = box;
    box->open();
}

QObject* QuitQuestion::watchSheet(Sheet* sheet)
{
    m_watch = std::make_unique<QObject>();
    // The sheet, and a question over it, may go by other means: the Private Space locks.
    connect(sheet, &QObject::destroyed, m_watch.get(), [this] {
        // A destroyed sheet moves the question on to the next one, queued so its destruction
        // completes first.
        m_watch.reset();
        QMetaObject::invokeMethod(this, &QuitQuestion::next, Qt::QueuedConnection);
    });
    return m_watch.get();
}

void QuitQuestion::answered(Sheet* sheet, bool save, bool keep)
{
    m_watch.reset();
    // The box deletes itself on close, so only the pointer is let go here.
    m_box.clear(); // deleted later
    if (save) {
        awaitSave(sheet);
    } else if (keep) {
        end(false);
    } else {
        sheet->reject();
        next();
    }
}

void QuitQuestion::awaitSave(Sheet* sheet)
{
    // Watched before the save starts: it may end before saveTyped returns.
    QObject* watch = watchSheet(sheet);
    connect(sheet, &QDialog::finished, watch, [this](int result) {
        m_watch.reset();
        // An accepted sheet saved its text, so the next is asked; any other result stops the quit.
        if (result == QDialog::Accepted)
            next();
        else
            end(false);
    });
    connect(sheet, &Sheet::saveRefused, watch, [this] {
        m_watch.reset();
        end(false);
    });
    // saveTyped reporting false stops the quit at once; the watch goes first, so no later signal
    // from the sheet answers again.
    if (!sheet->saveTyped()) {
        m_watch.reset();
        end(false);
    }
}

void QuitQuestion::end(bool quit)
{
    // The list is swapped out before any asker runs, so an asker that asks again starts a fresh
    // round rather than being answered by this one.
    for (const std::function<void(bool)>& asker : std::exchange(m_askers, {}))
        asker(quit);
}

} // namespace ringlore
