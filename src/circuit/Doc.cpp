#include "circuit/Doc.h"

#include <ctime>
#include <utility>
#include <vector>

#include "circuit/AppServices.h"
#include "circuit/OpenCheck.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "records/Record.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

constexpr const char* kUntitled = "untitled";

// Makes a document the current one while it checks, loads or summarises itself, so that
// the sections reach this document's records even when another document was current.
class CurrentDocScope {
public:
    explicit CurrentDocScope(CDocServices* doc) : previous_(GetCurrentDoc()) { SetCurrentDoc(doc); }
    ~CurrentDocScope() { SetCurrentDoc(previous_); }
    CurrentDocScope(const CurrentDocScope&) = delete;
    CurrentDocScope& operator=(const CurrentDocScope&) = delete;

private:
    CDocServices* previous_;
};

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Holds the message boxes given while a file is read; everything else passes at once.
// The line added to the damaged-file box: the records the damage was found in.
constexpr UINT kMsgDamageFoundIn = 59050;

class OpenBoxes : public fw::ReportSink {
public:
    OpenBoxes() : previous_(&fw::GetReportSink()) { fw::SetReportSink(this); }
    ~OpenBoxes() override { fw::SetReportSink(previous_); }
    OpenBoxes(const OpenBoxes&) = delete;
    OpenBoxes& operator=(const OpenBoxes&) = delete;

    // All the boxes for a file that opened, the damaged-file box with the records the damage
    // was found in; for one refused, only the last (its refusal).
    void Deliver(bool opened) {
        fw::SetReportSink(previous_);
        if (opened) {
            const std::string damaged = DamagedRecordsLine();
            for (std::string& box : boxes_) {
                if (!damaged.empty() && IsFileWarning(box)) box += "\n" + damaged;
                previous_->MessageBox(box);
            }
        } else if (!boxes_.empty()) {
            previous_->MessageBox(boxes_.back());
        }
        boxes_.clear();
    }

    void MessageBox(const std::string& text) override { boxes_.push_back(text); }
    bool AskYesNo(const std::string& text) override { return previous_->AskYesNo(text); }
    bool AskOkCancel(const std::string& text) override { return previous_->AskOkCancel(text); }
    void Beep() override { previous_->Beep(); }
    bool PostToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam) override {
        return previous_->PostToMainWindow(message, wParam, lParam);
    }

private:
    static bool IsFileWarning(const std::string& box) {
        for (UINT id : {52080u, 52081u})
            if (const char* text = res::FindString(id); text && box == text) return true;
        return false;
    }
    static std::string DamagedRecordsLine() {
        const std::vector<std::string> records = DamagedRecords();
        const char* text = res::FindString(kMsgDamageFoundIn);
        if (records.empty() || !text) return {};
        std::string list;
        for (const std::string& r : records) list += (list.empty() ? "" : ", ") + r;
        return fw::Substitute(text, list);
    }

    fw::ReportSink* previous_;
    std::vector<std::string> boxes_;
};

}  // namespace

std::string SummaryDateText(const std::tm& t) {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const char* day = (t.tm_wday >= 0 && t.tm_wday < 7) ? kDays[t.tm_wday] : "";
    const char* month = (t.tm_mon >= 0 && t.tm_mon < 12) ? kMonths[t.tm_mon] : "";
    return fw::Format("%s, %s %02d, %d", day, month, t.tm_mday, t.tm_year + 1900);
}

std::string SummaryTimeText(const std::tm& t) {
    return fw::Format("%02d:%02d:%02d %s", t.tm_hour, t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
}

// ---------------------------------------------------------------------------------------------
// The archived records

CDesignRecords::CDesignRecords() {
    for (WORD n = 0; n < 4; ++n) {
        m_SecondarySection[n].SetOutputNumber(n);
        m_OutputChoke[n].SetOutputNumber(n);
        m_1StgOutputFilter[n].SetOutputNumber(n);
        m_2StgOutputFilter[n].SetOutputNumber(n);
        m_LoadNetwork[n].SetOutputNumber(n);
    }
}

void CDesignRecords::Serialize(fw::Archive& ar) {
    // Each record read under its name, for the damage a load finds in it.
    auto record = [&ar](auto& r, const std::string& name) {
        ReadingRecord reading(name);
        r.Serialize(ar);
    };
    auto perOutput = [&record](auto& records, const std::string& name) {
        for (size_t n = 0; n < records.size(); ++n) record(records[n], name + " of output " + std::to_string(n + 1));
    };
    record(m_Signature, "file signature");
    record(m_Requirements, "requirements");
    record(m_LineFilter, "line filter");
    record(m_LineRectifier, "line rectifier");
    record(m_InputCapacitor, "input capacitor");
    record(m_PrimarySection, "primary section");
    perOutput(m_SecondarySection, "secondary section");
    perOutput(m_OutputChoke, "output choke");
    record(m_OutputChokeMutualInd, "output choke coupling");
    perOutput(m_1StgOutputFilter, "first stage output filter");
    perOutput(m_2StgOutputFilter, "second stage output filter");
    perOutput(m_LoadNetwork, "load network");
    record(m_VoltageFeedbackNetwork, "voltage feedback network");
    record(m_VoltageErrorAmp, "voltage error amplifier");
    record(m_OptoIsolator, "opto-isolator");
    record(m_ControlSection, "control section");
    record(m_CurrentFeedbackNetwork, "current feedback network");
    record(m_CurrentLimitNetwork, "current limit network");
    record(m_MiscData, "notes");
    record(m_USData, "user specified data");
    record(m_AnalysisConfig, "analysis settings");
}

// ---------------------------------------------------------------------------------------------
// Life of the document

CPwrQuorraDoc::CPwrQuorraDoc() : m_pDesign(std::make_unique<CDesignRecords>()) {
    m_analysis.SetServeProc([] { AppServeWorkerRequests(); });
    SetCurrentDoc(this);
    AppSetDocument(this);
}

CPwrQuorraDoc::~CPwrQuorraDoc() {
    if (GetCurrentDoc() == this) SetCurrentDoc(nullptr);
    AppSetDocument(nullptr);
    AppRefreshMainFrame(0);
    StopAnalysis();
}

BOOL CPwrQuorraDoc::OnNewDocument() {
    // A new design replaces the records a live run reads.
    StopAnalysis();
    m_strPathName.clear();
    InitDefaults();
    SetModifiedBase(FALSE);
    AppRefreshMainFrame(0);
    return TRUE;
}

BOOL CPwrQuorraDoc::OnOpenDocument(const std::string& path) {
    std::vector<uint8_t> bytes;
    try {
        bytes = fw::ReadFileBytes(path);
    } catch (const fw::ArchiveError& e) {
        ReportText(("Problem:  Could not open the file " + path + "\n" + e.what()).c_str(), TRUE);
        return FALSE;
    }
    StopAnalysis();
    fw::Archive ar(std::move(bytes));
    m_strOpeningPath = path;
    BOOL loaded;
    {
        // What the records say while they are read waits for the outcome: a file refused in
        // the end was not opened at all, and only its refusal (the last box) is shown.
        OpenBoxes boxes;
        loaded = Serialize(ar);
        boxes.Deliver(loaded != FALSE);
    }
    m_strOpeningPath.clear();
    if (!loaded) return FALSE;
    SetModifiedBase(FALSE);
    if (!IsSingleEndedForward()) {
        // The defaulted design is not the file's: it keeps the title "untitled" and no path,
        // so that saving it cannot overwrite the other design by accident.
        InitDefaults();
        m_strPathName.clear();
        ReportMessage(52036, TRUE);
    } else {
        SetPathName(path);
    }
    CheckAllSections();
    AppRefreshMainFrame(1);
    return TRUE;
}

CPwrQuorraDoc* GetCurrentDesign() { return dynamic_cast<CPwrQuorraDoc*>(GetCurrentDoc()); }

BOOL CPwrQuorraDoc::OnSaveDocument(const std::string& path) {
    if (!SaveCopyAs(path)) return FALSE;
    SetPathName(path);
    return TRUE;
}

BOOL CPwrQuorraDoc::SaveCopyAs(const std::string& path) {
    fw::Archive ar;
    Serialize(ar);
    std::string reason;
    if (!fw::WriteFileAtomic(path, ar.Bytes(), &reason)) {
        ReportText(("Problem:  Could not save the file " + path + "\nThe file on disk has not been changed.\n" + reason)
                       .c_str(),
                   TRUE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CPwrQuorraDoc::SetPathName(const std::string& path) {
    m_strPathName = path;
    m_strTitle = FileNameOf(path);
}

void CPwrQuorraDoc::InitDefaults() {
    CDesignRecords& d = *m_pDesign;
    SetTitle(kUntitled);
    m_strTag = kDocumentTag;
    d.m_Signature.SetDefaults();
    d.m_Requirements.InitDefaults();
    d.m_LineFilter.InitDefaults(TRUE);
    d.m_LineRectifier.InitDefaults(TRUE);
    d.m_InputCapacitor.InitDefaults(TRUE);
    d.m_PrimarySection.InitDefaults(TRUE);
    for (WORD n = 0; n < 4; ++n) {
        d.m_SecondarySection[n].InitDefaults(TRUE);
        d.m_SecondarySection[n].SetOutputNumber(n);
    }
    for (WORD n = 0; n < 4; ++n) {
        d.m_OutputChoke[n].InitDefaults(TRUE);
        d.m_OutputChoke[n].SetOutputNumber(n);
    }
    for (WORD n = 0; n < 4; ++n) {
        d.m_1StgOutputFilter[n].InitDefaults(TRUE);
        d.m_1StgOutputFilter[n].SetOutputNumber(n);
    }
    for (WORD n = 0; n < 4; ++n) {
        d.m_2StgOutputFilter[n].InitDefaults(TRUE);
        d.m_2StgOutputFilter[n].SetOutputNumber(n);
    }
    for (WORD n = 0; n < 4; ++n) {
        d.m_LoadNetwork[n].InitDefaults(TRUE);
        d.m_LoadNetwork[n].SetOutputNumber(n);
    }
    d.m_VoltageFeedbackNetwork.SetDefaults();
    d.m_VoltageErrorAmp.InitDefaults(TRUE);
    d.m_OptoIsolator.InitDefaults(TRUE);
    d.m_ControlSection.InitDefaults(TRUE);
    d.m_CurrentFeedbackNetwork.SetDefaults();
    d.m_CurrentLimitNetwork.SetDefaults();
    d.m_MiscData.SetDefaults();
    d.m_USData.SetDefaults();
    d.m_AnalysisConfig.InitDefaults();
    // A new design carries nothing of the one before: the choke coupling and the whole of
    // every variable equation (text and editor state, not only its tokens) go back too.
    d.m_OutputChokeMutualInd.SetDefaults();
    for (int v = 1; v <= CAnalysisConfig::kVariables; ++v)
        if (CEquation* eq = d.m_AnalysisConfig.GetEquation(v)) eq->InitDefaults();
}

// ---------------------------------------------------------------------------------------------
// The design file

BOOL CPwrQuorraDoc::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(m_strTag);
        ar.WriteU16(kDocumentVersion);
        m_pDesign->Serialize(ar);
        return TRUE;
    }
    return LoadDesign(ar);
}

void CPwrQuorraDoc::RefuseFile(UINT message) {
    if (m_strOpeningPath.empty()) {
        if (message == 52081) WarnFileVersion();
        else WarnFileCorrupted();
        return;
    }
    // This file is not opened at all: said in place of whatever an inner record said before,
    // without the message's "not all data has been restored".
    const char* text = res::FindString(message);
    std::string reason = text ? text : "";
    reason = reason.substr(0, reason.find('\n'));
    ReportText(("Problem:  Could not open the file " + m_strOpeningPath + "\n" + reason).c_str(), TRUE);
}

BOOL CPwrQuorraDoc::LoadDesign(fw::Archive& ar) {
    ResetFileWarnings();
    NonFiniteHold holdNonFinite;
    if (ar.AtEnd()) {
        RefuseFile(52080);
        return FALSE;
    }
    try {
        if (ar.ReadString() != kDocumentTag) {
            RefuseFile(52080);
            ReportMessage1(kModuleDoc, 301, FALSE);
            return FALSE;
        }
        if (ar.ReadU16() != kDocumentVersion) {
            RefuseFile(52081);
            ReportMessage1(kModuleDoc, 302, FALSE);
            return FALSE;
        }
        auto loaded = std::make_unique<CDesignRecords>();
        // The data-logging switch is not part of the file: the open design's stays.
        loaded->m_USData.SetDataLogging(m_pDesign->m_USData.GetDataLogging());
        // Records that consult the document while they load see the design being loaded.
        std::swap(m_pDesign, loaded);
        try {
            CurrentDocScope current(this);
            m_pDesign->Serialize(ar);
            // Bytes after the last record mean the records were not read as they were written
            // (a file re-encoded as text, say): what was read is not the file's design.
            if (!ar.AtEnd()) throw fw::ArchiveError("bytes after the design");
            CDesignRecords& d = *m_pDesign;
            for (CSection* s : SectionsOf(d)) s->MendUnlistedVariant();
            NameNonFiniteNumbers(*this, d);
            WarnUnnamedNonFinite();
            KeepValuesSetUnderPendingPresets(*this);
        } catch (...) {
            std::swap(m_pDesign, loaded);
            throw;
        }
    } catch (const fw::ArchiveError&) {
        // The file ends early or holds an impossible count: not a design we can open. A record
        // of another schema leaves its fields unread, so the records after it misread: the
        // version is what the user is told, as the record itself said it first.
        RefuseFile(FirstFileWarning() == 52081 ? 52081 : 52080);
        return FALSE;
    }
    m_strTag = kDocumentTag;
    UpdateCircuitComplete();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Modified flag, checks and summary

void CPwrQuorraDoc::SetModifiedFlag(BOOL modified) {
    if ((m_bModified != 0) == (modified != 0)) return;
    SetModifiedBase(modified);
    std::string title = m_strTitle;
    if (!title.empty() && title.back() == '*' && !modified) title.pop_back();
    else if (modified) title += '*';
    SetTitle(title);
}

void CPwrQuorraDoc::SetModifiedAndCheck() {
    SetModifiedFlag(TRUE);
    CheckAllSections();
}

void CPwrQuorraDoc::CheckAllSections(bool listRunRefusals) {
    CurrentDocScope current(this);
    // The fill's refusals are judged afresh for this pass, at most once.
    struct Pass {
        CPwrQuorraDoc& doc;
        explicit Pass(CPwrQuorraDoc& d) : doc(d) {
            doc.m_refusedSections.reset();
            doc.m_checkingSections = true;
        }
        ~Pass() {
            doc.m_checkingSections = false;
            doc.m_refusedSections.reset();
        }
    } pass(*this);
    CDesignRecords& d = *m_pDesign;
    const BOOL report = d.m_MiscData.GetShowMessages() ? TRUE : FALSE;
    d.m_Requirements.CheckOutputs(report);
    d.m_LineFilter.CheckChosen(report);
    d.m_LineRectifier.CheckChosen(report);
    d.m_InputCapacitor.CheckChosen(report);
    d.m_PrimarySection.CheckChosen(d.m_Requirements, report);
    for (auto& s : d.m_SecondarySection) s.CheckChosen(report);
    for (auto& s : d.m_OutputChoke) s.CheckChosen(report);
    d.m_OutputChokeMutualInd.CheckChosen(report);
    for (auto& s : d.m_1StgOutputFilter) s.CheckChosen(report);
    for (auto& s : d.m_2StgOutputFilter) s.CheckChosen(report);
    for (auto& s : d.m_LoadNetwork) s.CheckChosen(report);
    d.m_VoltageFeedbackNetwork.CheckChosen(report);
    d.m_VoltageErrorAmp.CheckChosen(report);
    d.m_OptoIsolator.CheckChosen(report);
    d.m_ControlSection.CheckChosen(report);
    d.m_CurrentFeedbackNetwork.CheckChosen(report);
    d.m_CurrentLimitNetwork.CheckChosen(report);
    UpdateCircuitComplete();
    // Beyond what the sections check, what Start would refuse, named as Start names it.
    if (report && listRunRefusals) ReportRunRefusals();
}

void CPwrQuorraDoc::UpdateCircuitComplete() {
    const CDesignRecords& d = *m_pDesign;
    bool complete = d.m_Requirements.IsValid() && d.m_LineFilter.IsValid() && d.m_LineRectifier.IsValid() &&
                    d.m_InputCapacitor.IsValid() && d.m_PrimarySection.IsValid();
    for (int n = 0; n < 4; ++n)
        complete = complete && d.m_SecondarySection[n].IsValid() && d.m_OutputChoke[n].IsValid() &&
                   d.m_1StgOutputFilter[n].IsValid() && d.m_2StgOutputFilter[n].IsValid() &&
                   d.m_LoadNetwork[n].IsValid();
    complete = complete && d.m_VoltageFeedbackNetwork.IsValid() && d.m_VoltageErrorAmp.IsValid() &&
               d.m_OptoIsolator.IsValid() && d.m_ControlSection.IsValid() && d.m_CurrentFeedbackNetwork.IsValid() &&
               d.m_CurrentLimitNetwork.IsValid();
    CMiscData& misc = m_pDesign->m_MiscData;
    if (complete) {
        if (misc.GetCircuitComplete() != 1) SetModifiedBase(TRUE);
        misc.SetCircuitComplete(1);
    } else {
        if (misc.GetCircuitComplete() != 0) SetModifiedBase(TRUE);
        misc.SetCircuitComplete(0);
    }
}

void CPwrQuorraDoc::ToggleShowMessages() {
    CMiscData& misc = m_pDesign->m_MiscData;
    misc.SetShowMessages(misc.GetShowMessages() == 1 ? 0 : 1);
    // The flag is saved with the design: the title shows the change as the
    // close question will.
    SetModifiedFlag(TRUE);
}

BOOL CPwrQuorraDoc::WriteSummaryText(fw::File& file) {
    CurrentDocScope current(this);
    CDesignRecords& d = *m_pDesign;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    file.Write("File:  " + m_strTitle + "\r\n");
    file.Write(std::string("Type:  Single Ended Forward\r\n"));
    file.Write("Date:  " + SummaryDateText(local) + "\r\n");
    file.Write("Time:  " + SummaryTimeText(local) + "\r\n");

    const CRequirements& req = d.m_Requirements;
    if (!req.WriteSummary(file)) return FALSE;
    if (!d.m_LineFilter.WriteSummary(file)) return FALSE;
    if (!d.m_LineRectifier.WriteSummary(file)) return FALSE;
    if (!d.m_InputCapacitor.WriteSummary(file)) return FALSE;
    if (!d.m_PrimarySection.WriteSummary(file, req)) return FALSE;
    for (int n = 0; n < 4; ++n)
        if (req.IsOutputEnabled(n) && !d.m_SecondarySection[n].WriteSummary(file)) return FALSE;
    for (int n = 0; n < 4; ++n)
        if (req.IsOutputEnabled(n) && !d.m_OutputChoke[n].WriteSummary(file)) return FALSE;
    if (!d.m_OutputChokeMutualInd.WriteSummary(file)) return FALSE;
    for (int n = 0; n < 4; ++n)
        if (req.IsOutputEnabled(n) && !d.m_1StgOutputFilter[n].WriteSummary(file)) return FALSE;
    for (int n = 0; n < 4; ++n)
        if (req.IsOutputEnabled(n) && !d.m_2StgOutputFilter[n].WriteSummary(file)) return FALSE;
    for (int n = 0; n < 4; ++n)
        if (req.IsOutputEnabled(n) && !d.m_LoadNetwork[n].WriteSummary(file)) return FALSE;
    if (!d.m_VoltageFeedbackNetwork.WriteSummary(file)) return FALSE;
    if (!d.m_VoltageErrorAmp.WriteSummary(file)) return FALSE;
    if (!d.m_OptoIsolator.WriteSummary(file)) return FALSE;
    if (!d.m_ControlSection.WriteSummary(file)) return FALSE;
    if (req.CountEnabledOutputs() > 1) {
        if (!d.m_CurrentFeedbackNetwork.WriteSummary(file)) return FALSE;
        if (!d.m_CurrentLimitNetwork.WriteSummary(file)) return FALSE;
    }
    return TRUE;
}
