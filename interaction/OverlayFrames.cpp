/*
 * Maps an overlay's kind to a newly made frame that the caller owns, and registers that mapping
 * with CInteractWnd as its frame factory.
 */
#include "interaction/OverlayFrames.h"

#include "interaction/InteractWnd.h"
#include "interaction/OpenXtGrpFrame.h"

std::unique_ptr<CLayeredFrame> MakeOverlayFrame(CInteractWnd* host, int kind)
{
    switch (kind) {
    case CInteractWnd::kExercise: {
        const CourseResPtr resource = host->GetResource();
        // Without a resource both flags stay false, so the exercise frame is still made, as
        // neither an open question nor a homework requirement.
        const bool openQuestion = resource && resource->tx == "wendt";
        const bool homeworkReq = resource && (CourseResInfo::IsHomeworkReq(*resource) || !resource->content.empty());
        return std::unique_ptr<CLayeredFrame>(new COpenXtFrame(host, openQuestion, homeworkReq));
    }
    case CInteractWnd::kExerciseGroup:
        return std::unique_ptr<CLayeredFrame>(new COpenXtGrpFrame(host));
    default:
        return std::unique_ptr<CLayeredFrame>(new COpenDocFrame(host));
    }
}

void InstallOverlayFrames()
{
    CInteractWnd::SetOverlayFrameFactory(MakeOverlayFrame);
}
