#pragma once

#include <QLocale>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "common/Clock.h"
#include "qlab/QLabClient.h"

class QBoxLayout;
class QLabel;
class QPushButton;

namespace viruro {

class FittedText;
class LinkButton;
class RoleLabel;

// The current-cue panel: the first running QLab cue with its play state, elapsed and
// remaining time and a line about the other running cues; while QLab is not connected,
// why not and a way out. The show-mode style is large and centred and grows with the
// window's scale; the regular style is compact and leading.
class CurrentCueView final : public QWidget {
    Q_OBJECT

public:
    struct Style {
        bool isShowMode = false;
        double scale = 1;

        static Style showMode(double scale) { return {true, scale}; }
        static Style regular() { return {false, 1}; }
        bool operator==(const Style&) const = default;
    };

    // What the panel shows.
    enum class Content { unavailable, cue, noCue };

    // The way out the unavailable content offers.
    enum class Remedy { none, reconnect, settings };

    CurrentCueView(QLabClient& qlab, const Clock& clock, Style style, QWidget* parent = nullptr);
    ~CurrentCueView() override;

    const Style& style() const { return style_; }
    // The show-mode scale; the kind of style is fixed at creation.
    void setScale(double scale);
    void setReducesMotion(bool reduces) { reducesMotion_ = reduces; }

    static QString unavailableMessage(QLabClient::State state);
    static Remedy remedy(QLabClient::State state);
    // "Playing · 01:15 · −01:15" at `at`.
    static QString timingText(const QLabCue& cue, Date at);
    // "+2 more playing".
    static QString moreText(std::size_t others);
    // "Also playing: 3 Rain, 4 Wind, and Untitled Audio Cue".
    static QString alsoPlayingText(const QLabCues& others, const QLocale& locale = QLocale());

    Content content() const { return content_; }
    // The texts shown now, for the screen reader and for tests.
    QString shownNumber() const;
    QString shownName() const;
    QString shownTiming() const;
    QString shownOthers() const;
    QString shownMessage() const;
    Remedy shownRemedy() const;

signals:
    // The "QLab Settings…" link was clicked.
    void settingsRequested();

private:
    void build();
    void applySizes();
    void refresh();
    void refreshTiming();
    void fadeIn(QWidget* widget);

    QLabClient& qlab_;
    const Clock& clock_;
    Style style_;
    bool reducesMotion_ = false;
    Content content_ = Content::unavailable;
    std::optional<QLabCue> cue_;
    std::optional<std::string> shownCueID_;

    QWidget* unavailable_ = nullptr;
    RoleLabel* message_ = nullptr;
    QPushButton* reconnect_ = nullptr;
    LinkButton* settingsLink_ = nullptr;

    QWidget* details_ = nullptr;
    QBoxLayout* detailsLayout_ = nullptr;
    RoleLabel* number_ = nullptr;
    FittedText* name_ = nullptr;
    RoleLabel* timing_ = nullptr;
    FittedText* others_ = nullptr;

    RoleLabel* noCue_ = nullptr;
    QTimer timingTimer_;
};

} // namespace viruro
