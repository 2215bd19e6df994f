// How an imported file's bytes became the input pane's text, and how Save writes the text
// back in the same form.
//
// Import reads UTF-8 without its byte-order mark, and the pane keeps lines joined by LF and
// drops NUL characters. The form remembers what Save needs to give back the file's bytes
// (the mark, the kind of line break) and counts what the text cannot hold (sequences that
// are no UTF-8, read as U+FFFD; NUL characters; line breaks of more than one kind), so that
// the user is told on Import and asked before Save overwrites the file; U+2029, which the
// pane shows as a line break, counts among them.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace quillmere::app {

enum class TLineBreak : std::uint8_t { Lf, CrLf, Cr };

struct TTextFileForm {
  bool ByteOrderMark = false;             // the file began with the UTF-8 byte-order mark
  TLineBreak LineBreak = TLineBreak::Lf;  // the kind of the file's first line break
  unsigned LineBreakKinds = 0;            // a bit (1 << kind) for each kind found (none: all LF)
  qsizetype InvalidUtf8 = 0;              // sequences that are no UTF-8, read as U+FFFD
  qsizetype Nuls = 0;                     // NUL characters, which the pane drops
  qsizetype ParagraphSeparators = 0;      // U+2029, which the pane takes for line breaks

  friend bool operator==(const TTextFileForm&, const TTextFileForm&) = default;

  bool MixedLineBreaks() const noexcept { return (LineBreakKinds & (LineBreakKinds - 1)) != 0; }
  // Whether Save of the unedited text gives back the file's bytes.
  bool SavesAlike() const noexcept {
    return !MixedLineBreaks() && InvalidUtf8 == 0 && Nuls == 0 && ParagraphSeparators == 0;
  }
};

// Adds the line breaks, NUL characters and paragraph separators of `text` (the decoded
// file, before the pane's line rules) to `form`.
void DescribeLineBreaks(QStringView text, TTextFileForm& form);

// The notice of an Import whose text does not hold the file as it is: "Import changed the
// text: 2 invalid UTF-8 sequences became U+FFFD; 1 NUL character was dropped; line breaks
// of mixed kinds (CR LF, LF) are saved as CR LF." Empty when the form SavesAlike.
QString ImportNotice(const TTextFileForm& form);

// The question before Save overwrites `file_name`, the imported file, whose bytes the text
// does not give back: "Saving will not give back the bytes of "%1": ... Save anyway?"
QString LossySaveQuestion(const QString& file_name, const TTextFileForm& form);

}  // namespace quillmere::app
