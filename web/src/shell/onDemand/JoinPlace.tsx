export { JoinScreen } from '../../team';
