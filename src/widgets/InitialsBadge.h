#pragma once

#include <QString>
#include <QWidget>

class QPainter;

namespace ringlore {

// A person's initials in bold white on a circle filled with the accent gradient: 32 points
// across in list rows, 56 in the person screen's header.
class InitialsBadge : public QWidget {
    Q_OBJECT

public:
    InitialsBadge(const QString& name, bool large, QWidget* parent = nullptr);

    // The first character of each of the first two words of name (split at U+0020),
    // upper-cased the same in every locale; "?" when name has no word.
    static QString initials(const QString& name);
    static int diameter(bool large) { return large ? 56 : 32; }
    // Draws the badge into the square at topLeft, for list rows that paint themselves.
    static void paint(QPainter& painter, QPoint topLeft, const QString& initials, bool large);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initials;
    bool m_large;
};

} // namespace ringlore
