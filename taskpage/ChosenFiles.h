#pragma once
// Several sources picked at once in a settings dialog's file chooser: they
// are taken like files dropped together, so one settings choice serves them
// all as in a folder import.

#include "batch/DroppedFiles.h"

#include <QStringList>

namespace taskpage {

// The plan for the chosen paths: files whose type is not supported are left
// out and a listing beyond the folder import's limit is cut, each said in a
// message. A single path is taken as it is (the control judges it later).
batch::DropPlan PlanChosenFiles(const QStringList& paths, bool (*supported)(const QString& name));

} // namespace taskpage
