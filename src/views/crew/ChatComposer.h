#pragma once

#include <cstddef>

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class QToolButton;

namespace viruro {

class RoleLabel;

// The message field of the chat: plain text that grows from one line to four, Return
// sends, Shift+Return starts a new line. It takes no more than a message may hold: what is
// typed or pasted beyond that, counted as the limit counts once the blanks around the text
// are gone, is left out.
class MessageField final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maximumLines = 4;

    explicit MessageField(QWidget* parent = nullptr);

    // The characters of the draft that count against the limit.
    std::size_t length() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int heightForLines(int lines) const;
    void keepWithinLimit(int position, int added);

    bool limiting_ = false;
};

// The row under the chat where a message is written: the urgent toggle, the message field,
// how many characters are left once the draft nears the limit, and the Send button (enabled
// once the draft has more than blanks). Sending hands the draft and the toggle to the owner,
// then empties the draft and turns the toggle off, whether or not anything was sent.
class ChatComposer final : public QWidget {
    Q_OBJECT

public:
    explicit ChatComposer(QWidget* parent = nullptr);

    QString draft() const;
    bool sendsUrgent() const;
    MessageField& field() const { return *field_; }
    QToolButton& urgentToggle() const { return *urgent_; }
    QToolButton& sendButton() const { return *send_; }
    // "12 left", shown from `countFrom` characters left.
    RoleLabel& count() const { return *count_; }

    static constexpr std::size_t countFrom = 200;

    // The draft without blanks and line breaks around it.
    static QString trimmed(const QString& draft);
    // The count for `left` characters left.
    static QString countText(std::size_t left);

    void send();

signals:
    void sendRequested(const QString& draft, bool urgent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshUrgent();
    void refreshDraft();

    QToolButton* urgent_;
    MessageField* field_;
    RoleLabel* count_;
    QToolButton* send_;
};

} // namespace viruro
