// The File menu's conversions: saving text, BSON export and import, and source code that
// rebuilds a JSON text.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/core/text_file_form.h"

namespace quillmere::app {

class TViewerDocument;

// Writes `bytes` as the whole content of `file_name`. The bytes go to a new file beside
// it that replaces the old one only when everything is written, so a failed save leaves
// an existing file as it was; an existing device or pipe is written directly. Raises
// EInOutError "Cannot save file "%s". %s" (the file name and the system's reason, such as
// "No space left on device").
void WriteFileBytes(const QString& file_name, const QByteArray& bytes);

// The input pane's text as the bytes of a saved file in `form`: UTF-8, with the byte-order
// mark when the form has one, each LF written as the form's line break. Lone surrogates
// become U+FFFD. The default form gives UTF-8 without a mark, with LF.
QByteArray SavedTextBytes(const QString& text, const TTextFileForm& form = {});

// The BSON bytes of the current document: the object, or for a top-level array the array
// (as a document with the keys "0", "1", ...). They are converted from the document's
// text (TViewerDocument::SourceText), so that each double is the one nearest to its
// number's text and "-0" stays negative zero. Raises Exception "There is no document to
// export. Parse one first." when there is no document, the streaming reader's errors for
// text only the document parser takes (an unquoted word as a value), and the BSON
// writer's errors.
QByteArray DocumentBson(const TViewerDocument& document);

// The JSON text of a BSON file, indented, each double in the shortest form that reads
// back as the same double (ExactValues). Raises the file errors of ReadFileBytes and the
// BSON reader's errors (EJsonReaderException) for malformed bytes.
QString ReadBsonFileAsJson(const QString& file_name);

enum class TCodeForm {
  WriterCalls,     // one call of a writer named "Writer" per token
  BuilderChain,    // a fluent chain of a builder named "Builder"
  StringConstant,  // a string constant holding the indented JSON
};

// Source text that rebuilds the JSON text `json`. Raises the streaming reader's errors
// (EJsonReaderException) for text it cannot read.
QString GenerateCode(const QString& json, TCodeForm form);

}  // namespace quillmere::app
