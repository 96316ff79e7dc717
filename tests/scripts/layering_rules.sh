#!/usr/bin/env bash
# The layering test's rules, each shown on a small tree of its own: a sound tree passes, and
# every kind of fault fails with its own message.
set -euo pipefail
check=$(cd "$(dirname "$0")/../../cmake" && pwd)/CheckLayering.cmake

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tree: core (base) < shell/state, calendar/model and app/operations (models) < shell/views
# (views), and the program Talvor (app/main.cpp) over calendar/model and shell/views.
reset_tree() {
  rm -rf "${root:?}"/*
  mkdir -p "$root/core" "$root/calendar/model" "$root/app/operations" "$root/shell/views" "$root/shell/state" "$root/widget"
  echo '#pragma once' > "$root/shell/state/State.h"
  printf '#include "core/Value.h"\n' > "$root/shell/state/State.cpp"
  echo '#pragma once' > "$root/core/Value.h"
  printf '#include "core/Value.h"\n' > "$root/calendar/model/Model.cpp"
  printf '#include "core/Value.h"\n' > "$root/app/operations/Operation.cpp"
  printf '#include "calendar/model/Model.h"\n' > "$root/shell/views/View.cpp"
  echo '#pragma once' > "$root/calendar/model/Model.h"
  echo '#pragma once' > "$root/shell/views/View.h"
  printf '#include "shell/views/View.h"\n#include "calendar/model/Model.h"\n' > "$root/app/main.cpp"
  printf '#include "core/Value.h"\n' > "$root/widget/main.cpp"
  model_widgets=FALSE views_widgets=TRUE model_depends=talvor_core views_depends=talvor_calendar_model
  program_depends="talvor_shell_views"
  widget_depends="talvor_core"
}

write_manifest() {
  cat > "$root/layering.cmake" <<EOF
set(TALVOR_ROOT "$root")
set(TALVOR_GROUPS "base;platform;data;models;views;app")
set(talvor_core_FOLDER "core")
set(talvor_core_GROUP "base")
set(talvor_core_WIDGETS "FALSE")
set(talvor_core_SOURCES "")
set(talvor_core_DEPENDS "Qt6::Core")
set(talvor_shell_state_FOLDER "shell/state")
set(talvor_shell_state_GROUP "models")
set(talvor_shell_state_WIDGETS "FALSE")
set(talvor_shell_state_SOURCES "State.cpp")
set(talvor_shell_state_DEPENDS "talvor_core")
set(talvor_calendar_model_FOLDER "calendar/model")
set(talvor_calendar_model_GROUP "models")
set(talvor_calendar_model_WIDGETS "$model_widgets")
set(talvor_calendar_model_SOURCES "Model.cpp")
set(talvor_calendar_model_DEPENDS "$model_depends")
set(talvor_app_operations_FOLDER "app/operations")
set(talvor_app_operations_GROUP "models")
set(talvor_app_operations_WIDGETS "FALSE")
set(talvor_app_operations_SOURCES "Operation.cpp")
set(talvor_app_operations_DEPENDS "talvor_core")
set(talvor_shell_views_FOLDER "shell/views")
set(talvor_shell_views_GROUP "views")
set(talvor_shell_views_WIDGETS "$views_widgets")
set(talvor_shell_views_SOURCES "View.cpp")
set(talvor_shell_views_DEPENDS "$views_depends")
set(Talvor_FOLDER "app")
set(Talvor_SOURCES "main.cpp")
set(Talvor_DEPENDS "$program_depends")
set(talvor-widget_FOLDER "widget")
set(talvor-widget_SOURCES "main.cpp")
set(talvor-widget_DEPENDS "$widget_depends")
set(TALVOR_LIBRARY_ORDER "talvor_core;talvor_shell_state;talvor_app_operations;talvor_calendar_model;talvor_shell_views")
set(TALVOR_PROGRAMS "Talvor;talvor-widget")
EOF
}

# expect <case> <message part, empty for a pass>
expect() {
  write_manifest
  local out status=0
  # CMake wraps its messages: compare with every run of spaces and line breaks as one space.
  out=$(cmake -DMANIFEST="$root/layering.cmake" -P "$check" 2>&1) || status=$?
  out=$(tr -s ' \n' '  ' <<<"$out")
  if [ -z "$2" ]; then
    [ $status = 0 ] || fail "$1: expected a pass, got: $out"
  else
    [ $status != 0 ] || fail "$1: expected a failure with [$2], got a pass"
    grep -qF -- "$2" <<<"$out" || fail "$1: expected [$2] in: $out"
  fi
}

reset_tree
expect "a sound tree" ""

reset_tree
printf '#include "shell/views/View.h"\n' >> "$root/calendar/model/Model.cpp"
expect "a model includes a view" "calendar/model/Model.cpp (models) includes shell/views/View.h of talvor_shell_views, in the views group above it"

reset_tree
printf '#include "app/operations/Operation.h"\n' >> "$root/calendar/model/Model.cpp"
echo '#pragma once' > "$root/app/operations/Operation.h"
model_depends="talvor_core;talvor_app_operations"
expect "a model outside app/ includes app/" "calendar/model/Model.cpp includes app/operations/Operation.h: only the program's own files use app/"

reset_tree
printf '#include "core/Value.h"\n' > "$root/shell/views/View.cpp"
printf '#include "calendar/model/Model.h"\n' >> "$root/shell/views/View.cpp"
views_depends=talvor_core
expect "an include without the dependency" "shell/views/View.cpp includes calendar/model/Model.h of talvor_calendar_model, which talvor_shell_views does not depend on"

reset_tree
model_depends="talvor_core;talvor_shell_views"
expect "a dependency listed later" "talvor_calendar_model depends on talvor_shell_views, which is listed after it"

reset_tree
model_widgets=TRUE
expect "widgets in the models group" "talvor_calendar_model is marked WIDGETS but stands in the models group"

reset_tree
views_widgets=FALSE
expect "a view without widgets" "talvor_shell_views stands in the views group but is not marked WIDGETS"

reset_tree
program_depends="talvor_calendar_model"
expect "the program includes what it does not link" "app/main.cpp includes shell/views/View.h of talvor_shell_views, which Talvor does not depend on"

reset_tree
widget_depends="talvor_calendar_model"
expect "the widget program reaches the main program" "talvor-widget of the widget program reaches talvor_calendar_model of the main program"

reset_tree
printf '#include "shell/state/State.h"\n' >> "$root/calendar/model/Model.cpp"
model_depends="talvor_core;talvor_shell_state"
expect "two top folders include each other" "the top folders calendar and shell include each other: calendar/model/Model.cpp includes shell/state/State.h; shell/views/View.cpp includes calendar/model/Model.h"

reset_tree
printf '#include <libical/ical.h>\n' >> "$root/calendar/model/Model.cpp"
expect "libical outside the event store" "calendar/model/Model.cpp includes libical: only the event store does, others use its ICalendarText"

echo "layering rules: every case holds"
