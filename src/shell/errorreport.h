#pragma once
// Error reports to the vendor service.
#include <QString>
#include <exception>

// Sends a report of e (with an optional text naming the place) to the vendor
// service. Known SQLite failures are never reported.
void SendErrorReport(const std::exception& e, const QString& message);
