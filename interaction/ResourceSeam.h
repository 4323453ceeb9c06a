#pragma once

// The controller's view of an open resource window and of its overlay (shell/ControllerNeighbours.h).
// The view shares the window object, so a caller on the classroom server's thread keeps window and
// overlay alive while it holds the view, even when the UI thread closes the window meanwhile: the
// window handle is gone then, and calls that need it do nothing.

#include "shell/ControllerNeighbours.h"

#include <memory>

class COPenResWnd;
class CInteractWnd;

class CResourceOverlayView : public ResourceOverlay {
public:
    explicit CResourceOverlayView(std::shared_ptr<CInteractWnd> overlay);

    bool IsAnswering() override;
    void OnCardKey(const std::string& uid, const std::string& key) override;
    // To the answering popup of an exercise overlay; nothing while there is none.
    void OnDeviceAnswer(const std::string& uid, const std::vector<std::string>& letters) override;
    void ShowStudentAnswers(int show) override;
    void ToggleAnswerChart() override;
    HWND GetOverlayHwnd() override;
    bool SubmitStudentAnswer(const std::string& uid, const std::string& answer, const std::string& kcid,
                             const std::string& xtid) override;
    bool IsRaceRunning() override;
    bool SetRaceWinner(const std::shared_ptr<StudentInfo>& student) override;
    bool SetAnswerTime(int minutes) override;
    LayeredResList* GetResList() override;
    bool RunRemoteControl(RemoteControl control) override;
    bool ShowStudentAnswer(const std::string& uid) override;
    bool FlagStudentAnswer(const std::string& uid, const std::string& flag) override;
    int GetAnsweringState(bool group) override;
    bool IsStepEnabled(bool previous) override;
    std::string GetAnswerClockText() override;
    bool GetGroupAnswerState(std::vector<StudentInfo>& tiles, std::shared_ptr<CXtGrpParser>& group,
                             XTInfoList& exercises) override;
    bool ShowProjectedImage(const std::string& order) override;
    bool ApplyImageOp(const std::string& word) override;
    bool CloseResList() override;
    bool ToggleResListPopup() override;
    bool ClickResListButton() override;

private:
    std::shared_ptr<CInteractWnd> m_overlay;
};

class CResourceWindowView : public ResourceWindow {
public:
    explicit CResourceWindowView(std::shared_ptr<COPenResWnd> window);

    HWND GetHwnd() override;
    CourseResPtr GetResource() override;
    ResourceOverlay* GetOverlay() override;
    // An exercise, a homework requirement or the exercise group.
    bool IsExerciseWindow() override;
    void Hide() override;
    bool KeyCommand(int code) override;
    void ActivateCentreWindow() override;
    std::shared_ptr<CXtParser> GetXtParser() override;
    std::shared_ptr<CXtGrpParser> GetXtGrpParser() override;

private:
    std::shared_ptr<COPenResWnd> m_window;
    std::unique_ptr<CResourceOverlayView> m_overlay;
};
