#pragma once
// The flags of this build: the scripts can ask for them, and the survey and release-candidate
// flags name the save folder.
namespace OstrinEngine::BuildFlags {

constexpr bool kDebugMode = false;
constexpr bool kMacOSX = false;
constexpr bool kSurveyBuild = false;
constexpr bool kBuildForCustomerMode = true;
constexpr bool kReleaseCandidateBuild = true;

}  // namespace OstrinEngine::BuildFlags
