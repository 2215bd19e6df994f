/*
 * Turns the steps of a tree path into the texts the node actions copy: three path notations, the
 * node's name, and a value's JSON or raw text. The path functions append one piece per step, a
 * member by its name and an element by its decimal index. The value functions choose between
 * compact and indented output before writing.
 */
#include "app/core/node_text.h"

#include "app/core/path_query.h"
#include "app/core/qt_text.h"
#include "model/json_base.h"
#include "model/json_value.h"
#include "model/json_writer.h"
#include "query/jsonpath.h"

namespace quillmere::app {

QString JsonPointer(const TPathSteps& steps) {
  QString pointer;
  for (const TJsonTreeModel::TPathStep& step : steps) {
    pointer += u'/';
    if (!step.Member) {
      pointer += QString::number(step.Index);
      continue;
    }
    // "~" first, so that the "~1" written for "/" is not escaped again.
    QString name = step.Name;
    name.replace(u'~', QStringLiteral("~0"));
    name.replace(u'/', QStringLiteral("~1"));
    // So "a/b~" becomes "a~1b~0"; the root, which has no steps, gives the empty pointer.
    pointer += name;
  }
  return pointer;
}

QString BracketPath(const TPathSteps& steps) {
  QString path = QStringLiteral("$");
  for (const TJsonTreeModel::TPathStep& step : steps) {
    if (step.Member) {
      AppendQuotedMemberStep(path, U16View(step.Name));
    } else {
      path += QStringLiteral("[%1]").arg(step.Index);
    }
  }
  return path;
}

QString NormalizedPath(const TPathSteps& steps) {
  std::u16string path = u"$";
  for (const TJsonTreeModel::TPathStep& step : steps) {
    if (step.Member) {
      path += u"['";
      query::AppendNormalizedName(U16View(step.Name), path);
      path += u"']";
    } else {
      path += u'[';
      path += U16View(QString::number(step.Index));
      path += u']';
    }
  }
  // The path is built in a std::u16string, because AppendNormalizedName writes into one, and it is
  // converted once at the end.
  return ToQString(path);
}

QString NodeName(const TPathSteps& steps) {
  if (steps.empty()) return QStringLiteral("$");
  const TJsonTreeModel::TPathStep& last = steps.back();
  return last.Member ? last.Name : QString::number(last.Index);
}

QString ValueText(const json::TJsonDataValue& cell, TValueText form) {
  // The cell goes to RenderValue wrapped as a reference path value.
  if (form == TValueText::Raw) return RenderValue(json::TJsonPathValue::Reference(&cell));
  // Only a container with members or elements spreads over lines; the indented writer
  // would end anything else with a lone line feed.
  const json::TJsonBaseObject* container = cell.Container();
  const bool compact =
      form == TValueText::Compact || container == nullptr || container->Count() == 0;
  json::TJsonOutputWriter writer;
  writer.Start(compact, nullptr, nullptr, nullptr);
  try {
    json::WriteTo(cell, writer);
  } catch (...) {
    writer.FinishToString();  // releases what the writer holds
    throw;
  }
  return ToQString(writer.FinishToString());
}

QString ValueText(const json::TJsonBaseObject* container, TValueText form) {
  if (container == nullptr) return {};
  // Only Compact asks for compact output, so Raw gives a container its indented text, as Indented
  // does.
  return ToQString(container->ToJSON(form == TValueText::Compact));
}

}  // namespace quillmere::app
