#include "services/mouse_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {
Qt::CursorShape ShapeOf(int cursor) {
  switch (cursor) {
    case crHourGlass:
    case -17: return Qt::WaitCursor;  // crSQLWait
    case -19: return Qt::BusyCursor;  // crAppStart
    case -21: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}
}  // namespace

// The override cursors stack, so nested operations each give back their own.
TtiAutoCursor::TtiAutoCursor(int cursor) { QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor))); }

TtiAutoCursor::~TtiAutoCursor() { QGuiApplication::restoreOverrideCursor(); }

void CreateAutoCursor(int cursor, IAutoCursor& reference) {
  if (!qApp || QThread::currentThread() != qApp->thread()) return;
  reference = std::make_shared<TtiAutoCursor>(cursor);
}
