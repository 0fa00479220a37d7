#pragma once

#include "ui/common/PaneNavigator.h"

#include <QObject>

namespace ringlore {

class DetailStack;
class MainWindowModel;

// The window's navigation: pushes the person and note screens onto its detail stack and
// makes the editor sheets, all over the window's store.
class DetailNavigator : public QObject, public PaneNavigator {
    Q_OBJECT

public:
    DetailNavigator(MainWindowModel& window, DetailStack& stack, QObject* parent = nullptr);

    void showPerson(const CloudPerson& person) override;
    void showNote(const CloudInteraction& interaction) override;
    QDialog* noteEditor(const CloudPerson& person, QWidget* parent) override;
    QDialog* callEditor(const RawCallRow& call, const std::optional<CloudPerson>& suggested,
                        QWidget* parent) override;

private:
    MainWindowModel& m_window;
    DetailStack& m_stack;
};

} // namespace ringlore
