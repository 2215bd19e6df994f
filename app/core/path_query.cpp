#include "app/core/path_query.h"

#include "app/core/qt_text.h"

#include "model/json_array.h"
#include "model/json_object.h"

namespace quillmere::app {

QString ConvertPathToQuery(const QString& shown_path, bool wrapped_array) {
  QString query = shown_path;
  query.remove(QStringLiteral("$."));
  if (wrapped_array) {
    query.remove(u'$');
    query.prepend(QStringLiteral("myJsonArray"));
  }
  return query;
}

json::TJsonPathValue EvaluateQuery(const json::TJsonObject* root, const QString& query) {
  return json::LookupPath(root, U16View(query));
}

QString RenderValue(const json::TJsonPathValue& value) {
  switch (value.ValueType()) {
    case json::jdtArray:
      if (const json::TJsonArray* array = value.AsArray()) return ToQString(array->ToJSON(false));
      return QStringLiteral("[]\n");
    case json::jdtObject:
      if (value.IsNull()) return QStringLiteral("null");
      return ToQString(value.AsObject()->ToJSON(false));
    default:
      return ToQString(value.ToString());
  }
}

QString TrimTypedPath(const QString& typed) {
  qsizetype begin = 0;
  qsizetype end = typed.size();
  while (begin < end && typed[begin].unicode() <= 32) ++begin;
  while (end > begin && typed[end - 1].unicode() <= 32) --end;
  return typed.mid(begin, end - begin);
}

QString QueryText(const json::TJsonObject* root, bool wrapped_array, const QString& shown_path) {
  return RenderValue(EvaluateQuery(root, ConvertPathToQuery(shown_path, wrapped_array)));
}

}  // namespace quillmere::app
