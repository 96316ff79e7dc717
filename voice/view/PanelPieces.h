#pragma once

#include "toolkit/ShellLabel.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLayout;
class QProgressBar;
class QPushButton;
class QWidget;

namespace talvor {

class ShellLabel;

// The small building blocks of the transcription panel and its overlays.
namespace PanelPieces {

// The panel's type sizes (px).
inline constexpr int headline = 14;
inline constexpr int body = 13;
inline constexpr int callout = 12;
inline constexpr int caption = 11;
inline constexpr int caption2 = 10;
// The primary colour's opacity of tertiary texts.
inline constexpr qreal tertiary = ShellLabel::secondary;

ShellLabel *text(const QString &text, int pixelSize, QWidget *parent, qreal opacity = 1.0,
                 QFont::Weight weight = QFont::Normal);
// A wrapping, centred text.
ShellLabel *centred(const QString &text, int pixelSize, qreal opacity, QWidget *parent);
// `content` (a wrapping text, or a row of them) centred in a holder that lets it grow up to
// `maximumWidth`, so that its lines are counted at the width it is drawn at.
QWidget *bounded(QWidget *content, int maximumWidth);
// A symbol before a text, in the text's colour (`color`, else the primary colour at `opacity`).
QWidget *label(const QString &symbol, const QString &text, int pixelSize, QWidget *parent, qreal opacity = 1.0,
               std::optional<QColor> color = std::nullopt, QFont::Weight weight = QFont::Normal, bool wraps = true);
// An indeterminate progress bar of the platform, small.
QProgressBar *spinner(QWidget *parent);
// A push button with a leading symbol; `prominent` is the default button in semibold, `tint`
// fills it in that colour with white text.
QPushButton *button(const QString &symbol, const QString &title, QWidget *parent, bool prominent = false,
                    std::optional<QColor> tint = std::nullopt);

} // namespace PanelPieces

} // namespace talvor
