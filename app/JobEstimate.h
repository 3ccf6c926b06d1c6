#pragma once

class JobFile;
class QDialog;

// For a completed job's properties: the size estimated when it was added ("未知" for jobs
// added before estimates were kept) beside the output's real size, as a row added to the
// dialog's grid.
void AddEstimateBesideRealSize(QDialog& dialog, const JobFile& record);
