// What a design file brought with it once it is open: the values its loaders had to replace,
// named in one box, and whether the design is still the file as saved.
#pragma once

#include <string>
#include <vector>

class CPwrQuorraDoc;
class CSection;
struct CDesignRecords;

// Shows the replaced values (section, field, value read, value used) in one box, when there
// are any. True when the design differs from the file or holds a value that its editor's form
// refuses (the run names it): such a design opens modified, so that closing it asks first.
bool ReportOpenedValues(CPwrQuorraDoc& doc);
// Forgets what an earlier read noted, before a file is read.
void ForgetReplacedValues();
// While the file is still being read (the document holds it): names each number that the read
// replaced with its default because the file held no number there (NaN, infinity). Every value
// is named as Problem Check names values (NameOfValue: "The Line Inductance of the line source"),
// by Problem Check's own name where it has one.
void NameNonFiniteNumbers(CPwrQuorraDoc& doc, CDesignRecords& design);
// The sections of a design: those of the whole design, then each output's in turn.
std::vector<CSection*> SectionsOf(CDesignRecords& design);
// The sections still waiting for their variant's presets whose parts hold a number that is
// neither a new section's nor the presets' (named as messages name them): the number was set
// without the picture that applies the presets first, and the editor's first opening would
// replace it. Only a tool can write such a file; the program's own editors never do.
std::vector<std::string> SectionsWithPresetsOverSetValues(CPwrQuorraDoc& doc);
// After a load: those sections no longer wait for their presets, so that their editors show
// and keep the file's values.
void KeepValuesSetUnderPendingPresets(CPwrQuorraDoc& doc);
