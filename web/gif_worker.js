// Makes intro.gif off the page's thread (make.js starts it): the GIF module
// (gif.js) with the art the maker module read, progress posted as it goes.
// The page cancels by ending the worker.
import createGif from './gif.js';

self.onmessage = async ({ data: { picture, screenLayout, info } }) => {
  let last = -1;
  const gif = await createGif({
    yexGifProgress(done, total) {
      // A message for every hundredth of the run is plenty.
      const step = Math.floor((done * 100) / total);
      if (step === last && done !== total) return;
      last = step;
      self.postMessage({ done, total });
    },
  });
  for (const [kind, bytes] of [[0, picture], [1, info]]) {
    gif.HEAPU8.set(bytes, gif._yex_gif_buffer(bytes.length));
    gif._yex_gif_take(kind, screenLayout ? 1 : 0);
  }
  const code = gif.ccall('yex_gif_make', 'number', ['string'], ['/intro.gif']);
  if (code !== 0) {
    self.postMessage({ error: code < 0 ? gif.ccall('yex_gif_message', 'string', [], []) : `the run ended with ${code}` });
    return;
  }
  gif.FS.chmod('/intro.gif', 0o644);  // made as the program makes it, which this file system takes at its word
  const bytes = gif.FS.readFile('/intro.gif');
  self.postMessage({ gif: bytes }, [bytes.buffer]);
};
