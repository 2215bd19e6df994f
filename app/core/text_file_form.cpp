/*
 * Describes how an imported file's decoded text differs from its bytes, and words that for the
 * user. DescribeLineBreaks scans the text once: it counts NUL and U+2029 units, sets a bit for
 * each kind of line break found, and keeps the first kind found as the one Save writes. Losses
 * turns the form's counts into one clause each, and ImportNotice and LossySaveQuestion join those
 * clauses with semicolons. The notices only read the form, so DescribeLineBreaks must fill it
 * first.
 */
#include "app/core/text_file_form.h"

#include <QStringList>

namespace quillmere::app {

namespace {

// The enum's value is the bit's index: Lf gives 1, CrLf 2 and Cr 4, as LineBreakKinds holds them.
unsigned KindBit(TLineBreak kind) {
  return 1u << static_cast<unsigned>(kind);
}

// Lf breaks out to the shared return after the switch, so any value not named above also reads as
// LF.
QString KindName(TLineBreak kind) {
  switch (kind) {
    case TLineBreak::CrLf:
      return QStringLiteral("CR LF");
    case TLineBreak::Cr:
      return QStringLiteral("CR");
    case TLineBreak::Lf:
      break;
  }
  return QStringLiteral("LF");
}

// What the text does not hold of the file, one clause each.
QStringList Losses(const TTextFileForm& form) {
  QStringList losses;
  if (form.InvalidUtf8 == 1) {
    losses << QStringLiteral("1 invalid UTF-8 sequence became U+FFFD");
  } else if (form.InvalidUtf8 > 1) {
    losses << QStringLiteral("%1 invalid UTF-8 sequences became U+FFFD").arg(form.InvalidUtf8);
  }
  if (form.Nuls == 1) {
    losses << QStringLiteral("1 NUL character was dropped");
  } else if (form.Nuls > 1) {
    losses << QStringLiteral("%1 NUL characters were dropped").arg(form.Nuls);
  }
  if (form.ParagraphSeparators == 1) {
    losses << QStringLiteral("1 paragraph separator (U+2029) became a line break");
  } else if (form.ParagraphSeparators > 1) {
    losses << QStringLiteral("%1 paragraph separators (U+2029) became line breaks")
                  .arg(form.ParagraphSeparators);
  }
  if (form.MixedLineBreaks()) {
    QStringList kinds;
    // Kinds are listed in this fixed order, not in the order they were found.
    for (const TLineBreak kind : {TLineBreak::CrLf, TLineBreak::Cr, TLineBreak::Lf}) {
      if ((form.LineBreakKinds & KindBit(kind)) != 0) kinds << KindName(kind);
    }
    losses << QStringLiteral("line breaks of mixed kinds (%1) are saved as %2")
                  .arg(kinds.join(QStringLiteral(", ")), KindName(form.LineBreak));
  }
  return losses;
}

}  // namespace

void DescribeLineBreaks(QStringView text, TTextFileForm& form) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\u2029') ++form.ParagraphSeparators;
    // U+2029 is counted before this test because every unit above CR skips the rest of the loop.
    if (c > u'\r') continue;
    TLineBreak kind;
    if (c == u'\n') {
      kind = TLineBreak::Lf;
    } else if (c == u'\r') {
      kind = i + 1 < n && text[i + 1] == u'\n' ? TLineBreak::CrLf : TLineBreak::Cr;
      // Steps over the LF so that a CR LF pair counts once, not also as an LF.
      if (kind == TLineBreak::CrLf) ++i;
    } else {
      if (c == u'\0') ++form.Nuls;
      continue;
    }
    // Only the first break found sets LineBreak, and later kinds just add bits. For example,
    // "a\nb\r\nc" gives Lf, with kinds 1|2 = 3, which reads as mixed.
    if (form.LineBreakKinds == 0) form.LineBreak = kind;
    form.LineBreakKinds |= KindBit(kind);
  }
}

QString ImportNotice(const TTextFileForm& form) {
  const QStringList losses = Losses(form);
  if (losses.isEmpty()) return {};
  return QStringLiteral("Import changed the text: %1.").arg(losses.join(QStringLiteral("; ")));
}

QString LossySaveQuestion(const QString& file_name, const TTextFileForm& form) {
  return QStringLiteral("Saving will not give back the bytes of \"%1\": %2. Save anyway?")
      .arg(file_name, Losses(form).join(QStringLiteral("; ")));
}

}  // namespace quillmere::app
