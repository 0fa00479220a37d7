/*
 * Builds the in-window Settings pane as three form sections inside a scroll area under a header.
 * The model's changed signal drives render(), which rewrites the labels and the Sync Now state.
 * Its switchesChanged signal drives readSwitches(), which rewrites the checkboxes. Showing the
 * pane from inside the application reruns the access probe.
 */
#include "ui/settings/SettingsPane.h"

#include "platform/RunDetached.h"
#include "ui/UiLog.h"
#include "ui/settings/FullDiskAccess.h"
#include "ui/settings/SettingsPaneModel.h"
#include "widgets/FormSection.h"
#include "widgets/PaneHeader.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ringlore {

SettingsPane::SettingsPane(SyncEngine& engine, std::function<void()> onSyncNow, QWidget* parent)
    : QWidget(parent), m_model(new SettingsPaneModel(engine, std::move(onSyncNow), this))
{
    // This widget has no parent until setWidget() hands it to the scroll area, which then owns it.
    auto* sections = new QWidget;
    auto* content = new QVBoxLayout(sections);
    content->setContentsMargins(20, 4, 20, 20);
    content->setSpacing(14);
    content->addWidget(buildCallReading());
    content->addWidget(buildAccess());
    content->addWidget(buildSync());
    content->addStretch();
    // Scrolls rather than holding the window taller than a small screen at a large font.
    auto* scroll = new QScrollArea(this);
    // Lets the sections follow the viewport's width, so captions wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls, which it scrolls to
    scroll->setWidget(sections);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(SettingsPaneModel::title(), this));
    layout->addWidget(scroll, 1);

    connect(m_model, &SettingsPaneModel::changed, this, &SettingsPane::render);
    connect(m_model, &SettingsPaneModel::switchesChanged, this, &SettingsPane::readSwitches);
    // The signals fire only on later changes, so the first state is read here by hand.
    readSwitches();
    render();
}

QWidget* SettingsPane::buildCallReading()
{
    auto* section = new FormSection(QStringLiteral("Call reading"), this);
    m_readIncoming = new QCheckBox(QStringLiteral("Read incoming calls"), section);
    m_readOutgoing = new QCheckBox(QStringLiteral("Read outgoing calls"), section);
    CallReadingSettings& reading = m_model->callReading();
    // clicked fires only on user action, unlike toggled. readSwitches()' setChecked() therefore
    // never writes the value back. The lambda holds a reference into the model, which the pane
    // owns.
    connect(m_readIncoming, &QCheckBox::clicked, this,
            [&reading](bool on) { reading.setReadIncoming(on); });
    connect(m_readOutgoing, &QCheckBox::clicked, this,
            [&reading](bool on) { reading.setReadOutgoing(on); });
    QLabel* caption = ViewStyle::plainLabel(
        QStringLiteral("Only cellular calls from your iPhone (synced via iCloud) are read. "
                       "FaceTime and WhatsApp are not included."),
        section);
    caption->setFont(ViewStyle::caption());
    caption->setWordWrap(true);
    ViewStyle::setTextRole(caption, ViewStyle::TextRole::secondary);
    section->form()->addRow(m_readIncoming);
    section->form()->addRow(m_readOutgoing);
    section->form()->addRow(caption);
    return section;
}

QWidget* SettingsPane::buildAccess()
{
    auto* section = new FormSection(QStringLiteral("Call history access"), this);
    // addValueRow() returns the label that shows the row's value. render() fills it.
    m_access = section->addValueRow(QStringLiteral("Call history database"));
    m_accessCaption = ViewStyle::styledLabel(QString(), ViewStyle::caption(), section);
    ViewStyle::setTextRole(m_accessCaption, ViewStyle::TextRole::secondary);
    section->form()->addRow(m_accessCaption);
    auto* recheck = new QPushButton(QStringLiteral("Re-check"), section);
    auto* open = new QPushButton(FullDiskAccess::openSettingsLabel(), section);
    connect(recheck, &QPushButton::clicked, this, &SettingsPane::recheckAccess);
    connect(open, &QPushButton::clicked, this, [this] { FullDiskAccess::openSettings(this); });
    section->addControlRow({recheck, open});
    return section;
}

QWidget* SettingsPane::buildSync()
{
    // The section is kept so render() can hide its Last call row.
    m_sync = new FormSection(QStringLiteral("Sync"), this);
    m_status = m_sync->addValueRow(QStringLiteral("Status"));
    m_lastCall = m_sync->addValueRow(QStringLiteral("Last call"));
    m_waiting = m_sync->addValueRow(QStringLiteral("Waiting to upload"));
    m_syncNow = new QPushButton(QStringLiteral("Sync Now"), m_sync);
    connect(m_syncNow, &QPushButton::clicked, m_model, &SettingsPaneModel::syncNow);
    m_sync->addControlRow({m_syncNow});
    return m_sync;
}

void SettingsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored. It
    // does not probe again.
    if (!event->spontaneous())
        recheckAccess();
}

void SettingsPane::recheckAccess()
{
    // The result is shown by render() when the engine publishes accessOKChanged.
    runDetached(m_model->callReading().recheckAccess(), lcUi);
}

void SettingsPane::readSwitches()
{
    const CallReadingSettings& reading = m_model->callReading();
    m_readIncoming->setChecked(reading.readIncoming());
    m_readOutgoing->setChecked(reading.readOutgoing());
}

void SettingsPane::render()
{
    const CallReadingSettings& reading = m_model->callReading();
    m_access->setText(reading.accessValue());
    m_accessCaption->setText(reading.accessCaption());
    m_status->setText(m_model->status());
    const std::optional<QString> lastCall = m_model->lastCall();
    m_lastCall->setText(lastCall.value_or(QString()));
    // The Last call row is hidden when there is no summary yet.
    m_sync->form()->setRowVisible(m_lastCall, lastCall.has_value());
    m_waiting->setText(m_model->waitingToUpload());
    // Disabled while a sync is running.
    m_syncNow->setEnabled(m_model->canSyncNow());
}

} // namespace ringlore
