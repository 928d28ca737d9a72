// Firefox ESR driven through Marionette, its own remote protocol (the one
// geckodriver speaks; Playwright's Firefox is a patched build that ESR is
// not): a message is its length, a colon and a JSON array. Enough for the
// maker page's test: navigate, run a script, pick files, click, screenshot.
import net from 'node:net';

export class Marionette {
  static async connect(port, host = '127.0.0.1', deadlineMs = 60000) {
    const until = Date.now() + deadlineMs;
    for (;;) {
      try {
        const socket = await new Promise((resolve, reject) => {
          const s = net.connect(port, host, () => resolve(s));
          s.once('error', reject);
        });
        const m = new Marionette(socket);
        await m.next();  // the greeting
        return m;
      } catch (error) {
        if (Date.now() > until) throw error;
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
    }
  }

  constructor(socket) {
    this.socket = socket;
    this.buffer = Buffer.alloc(0);
    this.waiting = [];
    this.messages = [];
    this.id = 0;
    socket.on('data', (chunk) => {
      this.buffer = Buffer.concat([this.buffer, chunk]);
      for (;;) {
        const colon = this.buffer.indexOf(0x3a);
        if (colon < 0) break;
        const length = Number(this.buffer.subarray(0, colon).toString());
        if (this.buffer.length < colon + 1 + length) break;
        const message = JSON.parse(this.buffer.subarray(colon + 1, colon + 1 + length).toString());
        this.buffer = this.buffer.subarray(colon + 1 + length);
        const waiter = this.waiting.shift();
        if (waiter) waiter(message);
        else this.messages.push(message);
      }
    });
  }

  next() {
    if (this.messages.length > 0) return Promise.resolve(this.messages.shift());
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  async send(command, params = {}) {
    const id = ++this.id;
    const text = JSON.stringify([0, id, command, params]);
    this.socket.write(`${Buffer.byteLength(text)}:${text}`);
    const [, , error, result] = await this.next();
    if (error) throw new Error(`${command}: ${error.error}: ${error.message}`);
    return result?.value !== undefined ? result.value : result;
  }

  script(source, args = []) {
    return this.send('WebDriver:ExecuteScript', { script: source, args });
  }

  // Polls `source` (a function body returning a value) until it is truthy.
  async waitFor(source, what, deadlineMs = 60000) {
    const until = Date.now() + deadlineMs;
    for (;;) {
      const value = await this.script(source);
      if (value) return value;
      if (Date.now() > until) throw new Error(`Firefox: waited in vain for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  async element(selector) {
    const found = await this.send('WebDriver:FindElement', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  }

  close() {
    this.socket.destroy();
  }
}
