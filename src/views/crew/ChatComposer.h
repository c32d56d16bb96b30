#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class QToolButton;

namespace viruro {

// The message field of the chat: plain text that grows from one line to four, Return
// sends, Shift+Return starts a new line.
class MessageField final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maximumLines = 4;

    explicit MessageField(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int heightForLines(int lines) const;
};

// The row under the chat where a message is written: the urgent toggle, the message field
// and the Send button (enabled once the draft has more than blanks). Sending hands the
// draft and the toggle to the owner, then empties the draft and turns the toggle off,
// whether or not anything was sent.
class ChatComposer final : public QWidget {
    Q_OBJECT

public:
    explicit ChatComposer(QWidget* parent = nullptr);

    QString draft() const;
    bool sendsUrgent() const;
    MessageField& field() const { return *field_; }
    QToolButton& urgentToggle() const { return *urgent_; }
    QToolButton& sendButton() const { return *send_; }

    // The draft without blanks and line breaks around it.
    static QString trimmed(const QString& draft);

    void send();

signals:
    void sendRequested(const QString& draft, bool urgent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshUrgent();
    void refreshSendButton();

    QToolButton* urgent_;
    MessageField* field_;
    QToolButton* send_;
};

} // namespace viruro
