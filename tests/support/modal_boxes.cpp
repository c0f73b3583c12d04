#include "support/modal_boxes.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "support/scripted_ui.h"

void ShowBoxesModally(TScriptedUI& ui) {
  ui.whileOpen = [] {
    // Over the active window, as the program's boxes are.
    QDialog box(QApplication::activeWindow());
    box.setModal(true);
    QTimer::singleShot(30, &box, &QDialog::accept);
    box.exec();
  };
}
