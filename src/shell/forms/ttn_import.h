#pragma once
class QWidget;

// The settings form's "Импорт ТТН": a folder of saved waybill files chosen by
// the user, loaded through the main window's transport-module client.
void ImportWayBillFolder(QWidget* parent);
