export { COMING_SOON, comingSoonEntry, hideComingSoon, interestedFeatures, isComingSoonHidden, registerInterest, withdrawInterest } from './comingSoon';
export type { ComingSoonEntry, ComingSoonFeature } from './comingSoon';
export { ComingSoonBanner } from './ComingSoonBanner';
