// Advertising service as the game uses it: nothing returns a value the game
// reads and the game never waits for a call to finish.
#pragma once

#include <string>
#include <vector>

namespace plat {

class Advertising {
 public:
  virtual ~Advertising() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual void ShowBannerBottom() = 0;
  virtual void HideBanner() = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowRewardedVideo() = 0;
};

// Keeps every call in order, by name ("Initialize", "ShowBannerBottom",
// "HideBanner", "ShowInterstitial", "ShowRewardedVideo"). Used by tests and by
// the desktop build, which has no advertising network to talk to.
class RecordingAdvertising final : public Advertising {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Initialize() override;
  void ShowBannerBottom() override;
  void HideBanner() override;
  void ShowInterstitial() override;
  void ShowRewardedVideo() override;

  const std::vector<std::string>& Calls() const { return calls_; }
  bool BannerShown() const { return banner_; }

 private:
  bool initialized_ = false;
  bool banner_ = false;
  std::vector<std::string> calls_;
};

}  // namespace plat
