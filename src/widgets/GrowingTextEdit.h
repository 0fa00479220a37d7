#pragma once

#include <QPlainTextEdit>

namespace ringlore {

// A plain-text field that grows with its text from minLines to maxLines lines and scrolls
// beyond. Return inserts a line break; Tab moves the focus on.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    // placeholder is also the accessible name.
    GrowingTextEdit(const QString& placeholder, int minLines, int maxLines,
                    QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int lineHeight() const;
    int textHeight() const;

    int m_minLines;
    int m_maxLines;
};

} // namespace ringlore
