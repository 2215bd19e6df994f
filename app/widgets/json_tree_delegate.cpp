/*
 * Draws tree items by the kind of their value. The constructor paints every badge for both schemes
 * once. initStyleOption then picks a badge and a highlight colour on each paint, choosing the
 * scheme from that item's palette. The kind comes from the model's kind role as an int used
 * directly as a TValueKind. An item without that role gets no badge and no colour. Marked items
 * get bold text on the scheme's mark background whatever their kind.
 */
#include "app/widgets/json_tree_delegate.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

#include "app/core/json_highlight.h"
#include "app/core/json_tree_model.h"
#include "app/core/value_summary.h"
#include "app/widgets/json_highlighter.h"

namespace quillmere::app {

namespace {

// Side of a badge in device-independent pixels; also the decoration size initStyleOption reserves,
// so the drawn pixmap and its space match.
constexpr int kBadgeSize = 16;

// The pane's class whose colour a kind of value takes.
THighlightKind ColourClass(TValueKind kind) {
  switch (kind) {
    case TValueKind::String:
      return hkString;
    case TValueKind::Number:
      return hkNumber;
    case TValueKind::Boolean:
    case TValueKind::Null:
      return hkLiteral;
    case TValueKind::DateTime:
      return hkKey;
    case TValueKind::Object:
    case TValueKind::Array:
      break;
  }
  // Objects, arrays and any value outside the listed enumerators fall through to the punctuation
  // colour.
  return hkPunctuation;
}

QString BadgeText(TValueKind kind) {
  switch (kind) {
    case TValueKind::Object:
      return QStringLiteral("{}");
    case TValueKind::Array:
      return QStringLiteral("[]");
    case TValueKind::String:
      return QStringLiteral("ab");
    case TValueKind::Number:
      return QStringLiteral("12");
    case TValueKind::Boolean:
      return QStringLiteral("tf");
    case TValueKind::Null:
      return QString(QChar(0x2205));  // empty set
    case TValueKind::DateTime:
      return QStringLiteral("dt");
  }
  return {};
}

// A rounded square tinted with the kind's colour, its short name inside; drawn at twice
// the size so that it stays sharp on high-density screens.
QIcon DrawBadge(TValueKind kind, TColourScheme scheme) {
  const QColor colour = HighlightColour(ColourClass(kind), scheme);
  constexpr int kScale = 2;
  QPixmap pixmap(kBadgeSize * kScale, kBadgeSize * kScale);
  pixmap.setDevicePixelRatio(kScale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor tint = colour;
  tint.setAlpha(40);
  painter.setPen(colour);
  painter.setBrush(tint);
  // Inset half a pixel on the left and top and shortened by three, giving a 15 x 13 frame inside
  // the 16 x 16 badge.
  painter.drawRoundedRect(QRectF(0.5, 1.5, kBadgeSize - 1, kBadgeSize - 3), 3, 3);
  QFont font = painter.font();
  font.setPixelSize(9);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRectF(0, 1, kBadgeSize, kBadgeSize - 2), Qt::AlignCenter, BadgeText(kind));
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

TJsonTreeDelegate::TJsonTreeDelegate(QObject* parent) : QStyledItemDelegate(parent) {
  for (const TColourScheme scheme : {TColourScheme::Light, TColourScheme::Dark}) {
    // Badges are indexed by the raw enumerator values of scheme and kind, so both enums must count
    // from zero within the array bounds of 2 schemes and 7 kinds.
    auto& badges = FBadges[static_cast<std::size_t>(scheme)];
    for (std::size_t kind = 0; kind < badges.size(); ++kind) {
      badges[kind] = DrawBadge(static_cast<TValueKind>(kind), scheme);
    }
  }
}

void TJsonTreeDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // The scheme is chosen per item from this option's palette, so a view that turns dark picks the
  // other badge set and colours without any rebuild.
  const TColourScheme scheme = SchemeOf(option->palette);
  const QVariant kind_data = index.data(TJsonTreeModel::kKindRole);
  if (kind_data.isValid()) {
    const auto kind = static_cast<TValueKind>(kind_data.toInt());
    // The label column shows the kind as a badge; every other column instead takes the kind's
    // colour for its text.
    if (index.column() == TJsonTreeModel::kLabelColumn) {
      option->icon = FBadges[static_cast<std::size_t>(scheme)][static_cast<std::size_t>(kind)];
      option->features |= QStyleOptionViewItem::HasDecoration;
      option->decorationSize = QSize(kBadgeSize, kBadgeSize);
    } else {
      option->palette.setColor(QPalette::Text, HighlightColour(ColourClass(kind), scheme));
    }
  }
  // Marking is checked apart from the kind role, so a marked item without a kind is still bold and
  // tinted.
  if (index.data(TJsonTreeModel::kMarkedRole).toBool()) {
    option->font.setBold(true);
    option->backgroundBrush = ToQColor(MarkBackground(scheme));
  }
}

}  // namespace quillmere::app
