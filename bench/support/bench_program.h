#pragma once
// A program folder in a temporary directory with the model's hooks and a new
// database module there, made once for the whole benchmark run (dm).
void OpenBenchProgram();
