// Node's own HTTP client with a keep-alive agent of one socket: GETs the paths in turn, COUNT
// answers in all, one after the other, and prints each answer's status, length and SHA-256 as
// JSON for the test that runs it; asserts nothing itself.
//
// Usage: node agent_requests.mjs BASE_URL COUNT PATH...
import { createHash } from 'node:crypto';
import http from 'node:http';

const [base, count, ...paths] = process.argv.slice(2);
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

function get(path) {
  return new Promise((resolve, reject) => {
    const request = http.get(base + path, { agent, timeout: 20000 }, (response) => {
      const hash = createHash('sha256');
      let length = 0;
      response.on('data', (chunk) => {
        hash.update(chunk);
        length += chunk.length;
      });
      response.on('end', () =>
        resolve({ path, status: response.statusCode, length, sha256: hash.digest('hex') }));
      response.on('error', reject);
    });
    request.on('timeout', () => request.destroy(new Error('no answer for ' + path)));
    request.on('error', reject);
  });
}

const answers = [];
for (let i = 0; i < Number(count); i++) {
  answers.push(await get(paths[i % paths.length]));
}
agent.destroy();
console.log(JSON.stringify(answers));
