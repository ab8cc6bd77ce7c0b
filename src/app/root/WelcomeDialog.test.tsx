import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeBackEnd } from '../../testing/fakeBackEnd';
import { WelcomeDialog } from './WelcomeDialog';

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('WelcomeDialog', () => {
  // Once the new account's e-mailed code is asked for, the name, the terms
  // and the way to a forgotten password are done with.
  it('leaves only the code and its buttons in the e-mailed-code step', async () => {
    fakeBackEnd({
      is_first_launch: () => true,
      account_signup_info: () => ({ invite_required: false }),
      account_sign_in: () => {
        throw '[email-code] Enter the code we emailed you.';
      },
    });
    render(<WelcomeDialog />);
    await screen.findByRole('dialog', { name: 'Welcome to Wendrosil' });
    type('Your name', 'Ann Example');
    fireEvent.click(screen.getByRole('checkbox', { name: /I agree to the/ }));
    type('Email', 'ann@example.com');
    type('Password', 'correct horse');
    type('Password again', 'correct horse');
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));

    await screen.findByLabelText('Enter the verification code sent to your email');
    await waitFor(() => expect(screen.queryByLabelText('Your name')).toBeNull());
    expect(screen.queryByRole('checkbox', { name: /I agree to the/ })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Forgot password?' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Confirm email' })).toBeTruthy();
  });
});
