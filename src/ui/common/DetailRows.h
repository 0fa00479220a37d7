#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace ringlore {

// A note row of the person screen: the title in at most two lines, the date under it and a
// chevron; the whole row is one button.
class NoteRowButton : public QAbstractButton {
    Q_OBJECT

public:
    NoteRowButton(const QString& title, const QString& when, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textWidth(int width) const;

    QString m_title;
    QString m_when;
};

// A follow-up row of the person screen: the title on one line, the detail line under it.
class FollowUpRowView : public QWidget {
    Q_OBJECT

public:
    FollowUpRowView(const QString& title, const QString& detail, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_detail;
};

} // namespace ringlore
