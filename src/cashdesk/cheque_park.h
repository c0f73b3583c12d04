#pragma once
// Parked cheques: every open cheque is mirrored cell by cell into rmk_grid,
// so that it survives a tab switch, a restart or a killed program. Each
// change is committed before the workplace goes on.
//
// Records of a cheque are selected by "cheque = c OR s": with a single cheque
// configured (s true) every record is that cheque's, whatever number it carries.
class Tdm;
class TChequeModel;

struct TParkedCheque {
  int number = 1;       // 1-based
  bool single = true;   // only one cheque is configured
};

// Writes one position (gridRow > 0) or every position (0); one commit at the
// end when a position was written. Inside a caller's unit of work it only
// releases its own, so the caller's changes are committed by the caller.
void ParkChequeRows(Tdm& db, const TParkedCheque& c, const TChequeModel& cheque, int gridRow);
// Fills the cheque from its records; False when there were none (the return
// marker counts). isReturn tells whether the marker was among them.
bool LoadParkedRows(Tdm& db, const TParkedCheque& c, TChequeModel& cheque, bool& isReturn);
// Deletes the cheque's records, the return marker too; committed.
void DeleteParkedRows(Tdm& db, const TParkedCheque& c);
// Adds or removes the return marker (row -1); committed.
void SetParkedReturnMarker(Tdm& db, const TParkedCheque& c, bool isReturn);
// Whether cheque number has records of its own (the tab picture).
bool HasParkedRows(Tdm& db, int number);
