// The modes the page offers, by their command-line names (--mode=NAME, which the engine
// module takes as it is), the first one chosen at first. Their labels are in each
// language's table (modes.NAME).
export const MODES = ['rescue', 'format', 'charset'];
export const DEFAULT_MODE = MODES[0];
